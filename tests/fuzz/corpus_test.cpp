// Every file of one fuzz target's corpus through that target, as tests of the ordinary build: an input that once
// broke a parser stays a case (the build names the target in KV_FUZZ_NAME and its corpus in KV_CORPUS_DIR).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

void FuzzOne(const uint8_t* data, size_t size);  // the target's one entry (fuzz_main.h)

namespace {

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  for (const QString& name : QDir(KV_CORPUS_DIR).entryList(QDir::Files | QDir::Hidden, QDir::Name))
    names.push_back(name.toStdString());
  return names;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, GoesThroughTheTarget) {
  QFile file(QStringLiteral(KV_CORPUS_DIR "/") + QString::fromStdString(GetParam()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  const QByteArray bytes = file.readAll();
  FuzzOne(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

// An empty corpus runs nothing, and GoogleTest fails it as a suite without cases.
INSTANTIATE_TEST_SUITE_P(KV_FUZZ_NAME, Corpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
