#pragma once

#include <QString>
#include <QStringList>

// One client library loaded at run time with dlopen.
//
// The library is taken from an explicit location when one is given, else from
// the first of the driver's default names that loads. A library that cannot be
// loaded, or lacks a function the driver needs, raises EZLibraryLoadError whose
// text begins "None of the dynamic libraries" and names the files tried and the
// loader's message (or the missing function).
//
// Not copyable; the library stays loaded until the object is destroyed. Loading
// and resolving are thread-safe (the loader serialises), but one object is
// filled by one thread before others use its function pointers.
class TZNativeLibrary
{
public:
    TZNativeLibrary(const QString &location, const QStringList &defaultNames);
    ~TZNativeLibrary();
    TZNativeLibrary(const TZNativeLibrary &) = delete;
    TZNativeLibrary &operator=(const TZNativeLibrary &) = delete;

    // The address of a function; raises EZLibraryLoadError when it is missing.
    void *symbol(const char *name) const;
    // The address of a function, or nullptr when this version lacks it.
    void *optionalSymbol(const char *name) const;

    template <typename F>
    void resolve(F &function, const char *name) const
    {
        function = reinterpret_cast<F>(symbol(name));
    }

    // The full file name of the module the loader actually mapped.
    const QString &loadedPath() const noexcept { return FLoadedPath; }

    // True when `path` is an existing ELF shared object of this build's word
    // size and machine; anything else (missing, unreadable, not ELF, built for
    // 32-bit x86 or another processor) cannot be loaded by this process.
    static bool isUsableLibrary(const QString &path);

private:
    void *FHandle = nullptr;
    QString FLoadedPath;
};
