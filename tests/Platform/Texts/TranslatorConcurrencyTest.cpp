/*
 * Four threads look texts up in one shared Translator while the main thread keeps replacing its
 * catalogue with German, Polish or none. The workers only count unexpected answers, and the
 * verdict is taken once they have been joined.
 */
#include "Platform/Texts/Catalogues.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A fixture that does not parse records a failure and yields a default catalogue, so the caller
// never gets a null pointer.
std::shared_ptr<const MoCatalog> fixture(const char *name)
{
    QFile file(QStringLiteral(TEXT_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::optional<MoCatalog> catalogue = MoCatalog::parse(file.readAll());
    EXPECT_TRUE(catalogue.has_value());
    return std::make_shared<const MoCatalog>(catalogue.value_or(MoCatalog()));
}

// Workers translate while the main thread switches languages: every answer is
// one of the catalogues' or the English text, never a torn or freed one.
TEST(TranslatorConcurrencyTest, LookupsWhileTheLanguageChanges)
{
    const auto german = fixture("de.mo");
    const auto polish = fixture("pl.mo");
    Translator translator;
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<int> lookups{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            while (!stop.load()) {
                const QString cancel = translator.translate("Cancel");
                if (cancel != QStringLiteral("Cancel") && cancel != QStringLiteral("Abbrechen"))
                    ++unexpected;
                const QString files = translator.translatePlural("%s file", "%s files", 5);
                if (files != QStringLiteral("%s files") && files != QStringLiteral("%s plików"))
                    ++unexpected;
                ++lookups;
            }
        });
    // Runs at least 300 rounds and goes on until the workers have made 1000 lookups together, so
    // threads that start late still meet the switching. Rounds 0, 1 and 2 set German, Polish and
    // no catalogue, then the cycle repeats.
    for (int round = 0; round < 300 || lookups.load() < 1000; ++round) {
        translator.use(round % 3 == 0 ? german : round % 3 == 1 ? polish : nullptr);
        std::this_thread::yield();
    }
    // Has to precede the joins, as the workers loop until they see it.
    stop = true;
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(unexpected.load(), 0);
}

} // namespace
