#include "db/access/ZParams.h"

#include "db/access/ZExceptions.h"

const TZParam *TZParams::findParam(const QString &name) const
{
    for (const auto &p : FItems) {
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    }
    return nullptr;
}

TZParam *TZParams::findParam(const QString &name)
{
    return const_cast<TZParam *>(std::as_const(*this).findParam(name));
}

TZParam &TZParams::paramByName(const QString &name)
{
    if (TZParam *p = findParam(name))
        return *p;
    throw EZDatabaseError(QStringLiteral("Parameter \"%1\" not found.").arg(name));
}

TZParam &TZParams::add(const QString &name)
{
    FItems.push_back(std::make_unique<TZParam>(name));
    FItems.back()->setFormats(FFormats);
    return *FItems.back();
}

void TZParams::setFormats(const TZFormats *formats)
{
    FFormats = formats;
    for (auto &p : FItems)
        p->setFormats(formats);
}

void TZParams::setNames(const QStringList &names)
{
    std::vector<std::unique_ptr<TZParam>> items;
    items.reserve(names.size());
    for (const QString &name : names) {
        auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto &p) {
            return p && p->name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != FItems.end()) {
            items.push_back(std::move(*it));
            items.back()->setName(name);
        } else {
            items.push_back(std::make_unique<TZParam>(name));
            items.back()->setFormats(FFormats);
        }
    }
    FItems = std::move(items);
}

QStringList TZParams::names() const
{
    QStringList list;
    for (const auto &p : FItems)
        list.append(p->name());
    return list;
}
