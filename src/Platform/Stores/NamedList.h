#pragma once

#include <QString>

#include <list>

// An ordered list of named items whose names compare without regard to letter
// case and keep the case they were first given (registry keys and values, ini
// sections and keys).
template <typename T>
class NamedList
{
public:
    struct Item
    {
        QString name;
        T value;
    };

    T *find(QStringView name)
    {
        for (Item &item : items)
            if (QStringView(item.name).compare(name, Qt::CaseInsensitive) == 0)
                return &item.value;
        return nullptr;
    }

    const T *find(QStringView name) const { return const_cast<NamedList *>(this)->find(name); }

    // The item of that name, appended when missing.
    T &obtain(const QString &name)
    {
        if (T *value = find(name))
            return *value;
        items.push_back(Item{name, T{}});
        return items.back().value;
    }

    bool remove(QStringView name)
    {
        for (auto it = items.begin(); it != items.end(); ++it)
            if (QStringView(it->name).compare(name, Qt::CaseInsensitive) == 0) {
                items.erase(it);
                return true;
            }
        return false;
    }

    template <typename Predicate>
    void removeIf(Predicate predicate)
    {
        std::erase_if(items, [&](const Item &item) { return predicate(item.name); });
    }

    bool isEmpty() const { return items.empty(); }
    qsizetype size() const { return static_cast<qsizetype>(items.size()); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

private:
    std::list<Item> items; // references stay valid while items are added
};
