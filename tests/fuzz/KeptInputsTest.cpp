#include "fuzz/FuzzTarget.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The kept inputs of a target: its seed corpus and the reproducers of faults
// found in it.
QStringList keptInputs(const std::string &target)
{
    QStringList files;
    for (const char *kind : {"corpus", "repro"}) {
        const QDir dir(OLTest::sourcePath(QStringLiteral("fuzz/%1/%2")).arg(QLatin1String(kind), QString::fromStdString(target)));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            files.append(dir.filePath(name));
    }
    return files;
}

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const auto &entry : FuzzTargets())
        names.push_back(entry.first);
    return names;
}

class KeptInputs : public testing::TestWithParam<std::string>
{
};

TEST_P(KeptInputs, EveryInputKeepsTheTargetsProperties)
{
    const QStringList files = keptInputs(GetParam());
    EXPECT_FALSE(files.isEmpty()) << "no seed corpus for " << GetParam();
    const TFuzzFunction target = FuzzTargets().at(GetParam());
    for (const QString &path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        try {
            target(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
        } catch (const TFuzzFailure &failure) {
            ADD_FAILURE() << path.toStdString() << ": " << failure.what();
        } catch (const std::exception &error) {
            ADD_FAILURE() << path.toStdString() << ": escaped " << error.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, KeptInputs, testing::ValuesIn(targetNames()),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
