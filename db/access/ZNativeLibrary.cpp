#include "db/access/ZNativeLibrary.h"

#include "db/access/ZExceptions.h"

#include <QFile>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace {

constexpr Elf64_Half thisMachine()
{
#if defined(__x86_64__)
    return EM_X86_64;
#elif defined(__aarch64__)
    return EM_AARCH64;
#elif defined(__i386__)
    return EM_386;
#elif defined(__arm__)
    return EM_ARM;
#elif defined(__riscv)
    return EM_RISCV;
#else
    return EM_NONE;
#endif
}

QString loaderError()
{
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

TZNativeLibrary::TZNativeLibrary(const QString &location, const QStringList &defaultNames)
{
    const QStringList names = location.isEmpty() ? defaultNames : QStringList{location};
    QString lastError;
    for (const QString &name : names) {
        // RTLD_LOCAL keeps two client libraries that export the same names
        // (several MySQL-compatible clients, say) from resolving into each other.
        FHandle = dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
        if (FHandle)
            break;
        lastError = loaderError();
    }
    if (!FHandle)
        throw EZLibraryLoadError(names, lastError);

    link_map *map = nullptr;
    if (dlinfo(FHandle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        FLoadedPath = QFile::decodeName(map->l_name);
    else
        FLoadedPath = names.isEmpty() ? QString() : names.constFirst();
}

TZNativeLibrary::~TZNativeLibrary()
{
    if (FHandle)
        dlclose(FHandle);
}

void *TZNativeLibrary::optionalSymbol(const char *name) const
{
    return dlsym(FHandle, name);
}

void *TZNativeLibrary::symbol(const char *name) const
{
    void *address = dlsym(FHandle, name);
    if (!address) {
        throw EZLibraryLoadError({FLoadedPath},
                                 QStringLiteral("The function %1 is missing.").arg(QLatin1String(name)));
    }
    return address;
}

bool TZNativeLibrary::isUsableLibrary(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(EI_NIDENT + 4);
    if (head.size() < EI_NIDENT + 4 || !head.startsWith(QByteArrayView(ELFMAG, SELFMAG)))
        return false;
    const int wantedClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
    if (head.at(EI_CLASS) != wantedClass)
        return false;
    // e_type and e_machine follow the identification bytes in both classes.
    const auto b0 = uchar(head.at(EI_NIDENT + 2)), b1 = uchar(head.at(EI_NIDENT + 3));
    const Elf64_Half machine = head.at(EI_DATA) == ELFDATA2MSB ? Elf64_Half(b0 << 8 | b1)
                                                               : Elf64_Half(b1 << 8 | b0);
    return machine == thisMachine();
}
