/*
 * Packs the texts of the tracks into flat buffers and finds the tracks that hold a query by
 * scanning those buffers. Appending fills the last part and counts code units on the way; joining
 * moves finished parts behind one another, renumbers their first tracks and adds up the counts. A
 * search splits the tracks over threads, cuts each thread's range at the part borders, and uses
 * the counts to pick the unit it scans for.
 */
#include "providers/tracks_table/tracks_table_search.h"

#include <algorithm>
#include <future>

namespace sorvella {

void TrackSearchTexts::reserve(size_t tracks, size_t characters) {
  parts_.back().fieldStart.reserve(tracks * kFields);
  parts_.back().text.reserve(characters);
}

void TrackSearchTexts::append(QStringView artist, QStringView album, QStringView title) {
  Part& part = parts_.back();
  for (const QStringView text : {artist, album, title}) {
    part.fieldStart.push_back(quint32(part.text.size()));
    const char16_t* begin = text.utf16();
    part.text.insert(part.text.end(), begin, begin + text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (begin[i] < counts_.size()) ++counts_[begin[i]];
    }
    part.text.push_back(kEnd);
  }
  ++tracks_;
}

TrackSearchTexts TrackSearchTexts::joined(std::vector<TrackSearchTexts> parts) {
  TrackSearchTexts out;
  out.parts_.clear();
  for (TrackSearchTexts& texts : parts) {
    for (size_t u = 0; u < out.counts_.size(); ++u) out.counts_[u] += texts.counts_[u];
    for (Part& part : texts.parts_) {
      // Parts without tracks are dropped, so `first` strictly rises from 0, which the binary
      // search in partOf relies on.
      if (part.fieldStart.empty()) continue;
      part.first = out.tracks_;
      out.tracks_ += part.size();
      out.parts_.push_back(std::move(part));
    }
  }
  // partOf, reserve and append take the front or back part unasked, so one must exist even with no
  // tracks.
  if (out.parts_.empty()) out.parts_.emplace_back();
  return out;
}

const TrackSearchTexts::Part& TrackSearchTexts::partOf(int track) const {
  if (parts_.size() == 1) return parts_.front();
  const auto after = std::upper_bound(parts_.begin(), parts_.end(), track,
                                      [](int t, const Part& p) { return t < p.first; });
  // With parts starting at 0, 3 and 5, track 4 stops at the part of 5 and steps back to that of 3.
  return *(after - 1);
}

QStringView TrackSearchTexts::field(int track, int k) const {
  const Part& part = partOf(track);
  const size_t at = size_t(track - part.first) * kFields + size_t(k);
  const size_t begin = part.fieldStart[at];
  // A text ends where the next begins, less its kEnd. "ab", "c" and "" start at 0, 3 and 5 in a
  // buffer of 6, giving lengths 2, 1 and 0.
  const size_t end = at + 1 < part.fieldStart.size() ? part.fieldStart[at + 1] : part.text.size();
  return QStringView(part.text.data() + begin, qsizetype(end - begin - 1));
}

bool TrackSearchTexts::matches(int track, QStringView loweredQuery) const {
  for (int k = 0; k < kFields; ++k) {
    if (field(track, k).contains(loweredQuery)) return true;
  }
  return false;
}

void inChunks(int n, int leastPerChunk, const std::function<void(int from, int to)>& work) {
  constexpr int kMostChunks = 4;
  // 100,000 items at 32,768 a chunk make 3 chunks; fewer than 32,768 make 1, run on the calling
  // thread alone.
  const int chunks = std::clamp(n / std::max(leastPerChunk, 1), 1, kMostChunks);
  std::vector<std::future<void>> others;
  for (int c = 1; c < chunks; ++c) {
    others.push_back(std::async(std::launch::async, [&work, n, c, chunks] {
      // Neighbours compute their shared border by the same formula, so no item is missed or done
      // twice: 10 items in 3 chunks are 0..3, 3..6 and 6..10. The product is 64-bit because n * c
      // can exceed an int.
      work(int(qint64(n) * c / chunks), int(qint64(n) * (c + 1) / chunks));
    }));
  }
  work(0, int(qint64(n) / chunks));
  // Waits for each thread, which still uses `work` by reference, and rethrows what it threw.
  for (auto& other : others) other.get();
}

void inParts(int parts, const std::function<void(int part)>& work) {
  std::vector<std::future<void>> others;
  for (int p = 1; p < parts; ++p)
    others.push_back(std::async(std::launch::async, [&work, p] { work(p); }));
  if (parts > 0) work(0);
  for (auto& other : others) other.get();
}

bool TrackSearchTexts::markMatches(QStringView loweredQuery, std::vector<unsigned char>& hits,
                                   const std::atomic<bool>* cancelled) const {
  const int n = size();
  // Sized before the threads start, as they write without a lock: each touches only its own
  // tracks' bytes, which bits packed into shared words would not allow.
  hits.assign(size_t(n), 0);
  std::atomic<bool> whole{true};
  // Below this many tracks a part is not worth a thread.
  constexpr int kLeastTracksPerPart = 32768;
  inChunks(n, kLeastTracksPerPart, [&](int from, int to) {
    for (const Part& part : parts_) {
      const int begin = std::max(from, part.first);
      const int end = std::min(to, part.first + part.size());
      if (begin < end && !markRange(part, loweredQuery, hits, begin, end, cancelled)) {
        whole = false;
        return;
      }
    }
  });
  return whole;
}

bool TrackSearchTexts::markRange(const Part& part, QStringView loweredQuery,
                                 std::vector<unsigned char>& hits, int from, int to,
                                 const std::atomic<bool>* cancelled) const {
  const auto stopped = [cancelled] {
    return cancelled && cancelled->load(std::memory_order_relaxed);
  };
  // An empty query has no unit to scan for, and occurs in every text.
  if (loweredQuery.isEmpty()) {
    std::fill(hits.begin() + from, hits.begin() + to, 1);
    return true;
  }
  if (loweredQuery.contains(QChar(kEnd))) {
    // A query that could match across two texts: each text on its own.
    for (int t = from; t < to; ++t) {
      if ((t & 0xFFF) == 0 && stopped()) return false;
      hits[size_t(t)] = matches(t, loweredQuery) ? 1 : 0;
    }
    return true;
  }
  if (from >= to) return true;
  const auto trackStart = [&part](int t) {
    return qsizetype(part.fieldStart[size_t(t - part.first) * kFields]);
  };
  // The texts of these tracks alone: a match never runs past a text's end.
  const qsizetype end =
      to < part.first + part.size() ? trackStart(to) : qsizetype(part.text.size());
  const QStringView all(part.text.data(), end);
  // The query's rarest code unit (one above 255 counts as rare), and its place in the query.
  qsizetype rare = 0;
  const auto countOf = [this](char16_t u) { return u < counts_.size() ? counts_[u] : 0u; };
  for (qsizetype i = 1; i < loweredQuery.size(); ++i) {
    if (countOf(loweredQuery[i].unicode()) < countOf(loweredQuery[rare].unicode())) rare = i;
  }
  const QChar rareUnit = loweredQuery[rare];
  const qsizetype length = loweredQuery.size();
  // The next place at or after `at` where the query begins.
  const auto next = [&](qsizetype at) -> qsizetype {
    // Starts `rare` units on, so that no match begins before `at`: with the rare unit at place 2
    // and `at` 10, the scan starts at 12, and a unit found at 15 means a match beginning at 13.
    for (at += rare;; ++at) {
      at = all.indexOf(rareUnit, at);
      if (at < 0) return -1;
      const qsizetype begin = at - rare;
      if (begin + length > all.size()) return -1;
      if (all.sliced(begin, length) == loweredQuery) return begin;
    }
  };
  int t = from;
  qsizetype at = trackStart(from);
  for (;;) {
    if (stopped()) return false;
    const qsizetype found = next(at);
    if (found < 0) break;
    // Hits come in buffer order, so the track holding one is found by walking on.
    while (t + 1 < to && trackStart(t + 1) <= found) ++t;
    hits[size_t(t)] = 1;
    if (t + 1 >= to) break;
    // One hit settles a track, so the scan resumes at the next track's texts.
    at = trackStart(t + 1);
  }
  return true;
}

}  // namespace sorvella
