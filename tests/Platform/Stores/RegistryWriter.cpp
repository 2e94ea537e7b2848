// A second process on the same hive: writes <count> values, one update each.
#include "Platform/Stores/RegistryStore.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const QString hive = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    try {
        for (int i = 0; i < count; ++i) {
            RegistryStore store(hive, std::chrono::seconds(60));
            store.writeInteger("Counters", prefix + QString::number(i), i);
            store.writeString("Shared", prefix, QString::number(i));
            store.updateFile();
        }
    } catch (const StoreError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
