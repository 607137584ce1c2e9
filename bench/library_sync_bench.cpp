// The library sync's "Prepare" on a companion list of 100,000 entries:
//  - reading the /files answer (about 10 MB of JSON) into file entries;
//  - keeping the accepted kinds, cutting the times and sorting newest first;
//  - comparing the list with 100,000 local files inside the sync target (half in sync, a
//    quarter out of date, a quarter with no local file, plus local files the list does not
//    name).
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "features/library_sync/companion_client.h"
#include "features/library_sync/library_sync.h"

using namespace sorvella;

namespace {

constexpr int kEntries = 100000;
constexpr qint64 kTime = 1'700'000'000'000;
const QString kTarget = QStringLiteral("/home/user/Documents/Sorvella");

QString remotePath(int i) {
  return QStringLiteral("Artist %1/Album %2/%3 Track title number %3.flac")
      .arg(i / 200)
      .arg(i / 12)
      .arg(i % 12, 2, 10, QChar('0'));
}

const QByteArray& answer() {
  static const QByteArray body = [] {
    QJsonArray list;
    for (int i = 0; i < kEntries; ++i)
      list.append(QJsonObject{{"size", 5'000'000 + i},
                              {"path", remotePath(i)},
                              {"last_modified", double(kTime + i * 1777)}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
  }();
  return body;
}

const QList<LibrarySyncFile>& remote() {
  static const QList<LibrarySyncFile> files =
      library_sync::readRemoteList(CompanionClient::parseFileList(answer()));
  return files;
}

const QList<ListedFile>& local() {
  static const QList<ListedFile> files = [] {
    QList<ListedFile> out;
    for (int i = 0; i < kEntries; ++i) {
      ListedFile f;
      // Three quarters of the remote entries have a local file; every fourth of those is
      // older. The last quarter of local files is named by no entry.
      const int n = i < kEntries * 3 / 4 ? i : kEntries + i;
      f.file = kTarget + u'/' + remotePath(n);
      f.media = {MediaLocation::external, f.file};
      f.modified = QDateTime::fromMSecsSinceEpoch(kTime + n * 1777 - (i % 4 == 0 ? 5000 : 0));
      f.size = 5'000'000 + n;
      out.append(f);
    }
    return out;
  }();
  return files;
}

void BM_ReadCompanionList(benchmark::State& state) {
  const QByteArray& body = answer();
  for (auto _ : state) {
    auto files = CompanionClient::parseFileList(body);
    benchmark::DoNotOptimize(files);
  }
  state.counters["bytes"] = double(body.size());
}
BENCHMARK(BM_ReadCompanionList)->Unit(benchmark::kMillisecond);

void BM_KeepSortRemoteList(benchmark::State& state) {
  const QList<LibrarySyncFile> parsed = CompanionClient::parseFileList(answer());
  for (auto _ : state) {
    auto kept = library_sync::readRemoteList(parsed);
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(BM_KeepSortRemoteList)->Unit(benchmark::kMillisecond);

void BM_CompareWithLocalFiles(benchmark::State& state) {
  const auto& r = remote();
  const auto& l = local();
  qsizetype toSync = 0, toDelete = 0;
  for (auto _ : state) {
    auto result = library_sync::compare(l, r, kTarget);
    toSync = result.toSync.size();
    toDelete = result.toDelete.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["toSync"] = double(toSync);
  state.counters["toDelete"] = double(toDelete);
}
BENCHMARK(BM_CompareWithLocalFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
