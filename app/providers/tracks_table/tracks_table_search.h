// The texts the tracks table searches: per track its album artist (its artist when it has
// none), album and title, lower-cased, all tracks' in one buffer in catalogue order. One
// buffer rather than three strings per track, so a search is one pass over memory read in
// order (a million tracks' texts are some 120 MB) and no hit needs a string of its own.
//
// A big catalogue's texts are made in parts on several threads, each part the texts of a run of
// tracks, and joined in order: the parts keep their own buffers (joining them into one would
// copy 120 MB and hold twice that for a moment), and a search reads each part's on its own.
//
// Immutable once made; workers may search one at the same time.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace sorvella {

// Runs work(from, to) over parts of 0..n (to excluded) that together make it whole, on up to
// four threads, each part at least `leastPerChunk` long, and returns when every part is done.
void inChunks(int n, int leastPerChunk, const std::function<void(int from, int to)>& work);
// Runs work(part) for every part of 0..parts (excluded), each on a thread of its own (part 0 on
// the calling one), and returns when every part is done.
void inParts(int parts, const std::function<void(int part)>& work);

class TrackSearchTexts {
 public:
  static constexpr int kFields = 3;  // album artist (or artist), album, title

  void reserve(size_t tracks, size_t characters);
  // The next track's three texts, lower-cased already.
  void append(QStringView artist, QStringView album, QStringView title);
  // The texts of `parts` in turn, as if each part's tracks had been appended after those of the
  // parts before it.
  static TrackSearchTexts joined(std::vector<TrackSearchTexts> parts);

  int size() const { return tracks_; }
  // One of a track's texts (0 artist, 1 album, 2 title).
  QStringView field(int track, int k) const;
  // Whether `loweredQuery` occurs in one of the track's texts.
  bool matches(int track, QStringView loweredQuery) const;
  // Sets hits[t] for every track t whose texts hold `loweredQuery`; `hits` holds a byte per
  // track. Returns false, with `hits` incomplete, when `cancelled` was set meanwhile. A big
  // catalogue is searched on a few threads at once, a part of the tracks each.
  bool markMatches(QStringView loweredQuery, std::vector<unsigned char>& hits,
                   const std::atomic<bool>* cancelled = nullptr) const;

 private:
  // The texts of a run of tracks in one buffer.
  struct Part {
    int first = 0;  // the run's first track
    std::vector<char16_t> text;
    // Where each track's texts begin, kFields per track, from the part's buffer start.
    std::vector<quint32> fieldStart;
    int size() const { return int(fieldStart.size() / kFields); }
  };
  const Part& partOf(int track) const;
  // The same for the tracks from..to (excluded) of one part, into a `hits` sized for all tracks.
  bool markRange(const Part& part, QStringView loweredQuery, std::vector<unsigned char>& hits,
                 int from, int to, const std::atomic<bool>* cancelled) const;

  // Ends every text: a query without it can find nothing across two texts, so the whole buffer
  // is searched at once.
  static constexpr char16_t kEnd = u'\0';

  // How often each code unit below 256 occurs: a search scans for the query's rarest unit and
  // compares the query only where that one stands.
  std::array<quint32, 256> counts_{};
  // In track order; one part (where appends go) unless joined.
  std::vector<Part> parts_{1};
  int tracks_ = 0;
};

}  // namespace sorvella
