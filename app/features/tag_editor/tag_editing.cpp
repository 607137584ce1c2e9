/*
 * Holds what one tag editor shows and changes. fromTracks() lays out a whole state from a list of
 * tracks; the selection methods copy the current state, change the copy and hand it to setState().
 * updateTracks() does the same with the texts and then passes the edit on to the write queue.
 * initialize() has to run before there is anything to select, since build() starts with no tracks.
 */
#include "features/tag_editor/tag_editing.h"

#include <QSet>

#include "features/tracks_table/held_modifiers.h"
#include "providers/tag_writing.h"
#include "providers/tracks.h"

namespace sorvella {
namespace {

// The counter runs on across editors and reloads, so the same track gets a new key each time a
// state is laid out, such as tagEditorTrack-1 and later tagEditorTrack-8.
QString newTrackKey() {
  static qint64 next = 0;
  return QStringLiteral("tagEditorTrack-%1").arg(++next);
}

}  // namespace

int nextTagEditorId() {
  static int next = 0;
  return ++next;
}

// The result follows the order of `tracks`, not the order of selection: with tracks 5, 6, 7 and
// current ids 7, 5 it is 5, 7.
QList<Track> TagEditorState::currentTracks() const {
  const QSet<qint64> current(currentTrackIds.begin(), currentTrackIds.end());
  QList<Track> out;
  for (const Track& t : tracks) {
    if (current.contains(t.id)) out.append(t);
  }
  return out;
}

int TagEditorState::currentTrackIndex() const {
  if (currentTrackIds.size() != 1) return -1;
  for (int i = 0; i < tracks.size(); ++i) {
    if (tracks[i].id == currentTrackIds.first()) return i;
  }
  return -1;
}

QList<std::optional<QString>> TagEditorState::currentValues(TagField field) const {
  QList<std::optional<QString>> out;
  const FieldTexts& texts = valuesOf(field);
  for (qint64 id : currentTrackIds) {
    // An id without an entry gives a null text here, the same as a track without a value. Texts
    // "A", null, "A" give "A", null.
    const std::optional<QString> text = texts.value(id);
    if (!out.contains(text)) out.append(text);
  }
  return out;
}

TagEditorState TagEditorState::fromTracks(const QList<Track>& tracks) {
  TagEditorState s;
  // A field's enum value is its index in this vector, so it needs room for every field before the
  // first texts go in, even with no tracks.
  s.fieldValues.resize(allTagFields().size());
  for (TagField field : allTagFields()) {
    FieldTexts& texts = s.fieldValues[static_cast<size_t>(field)];
    texts.reserve(tracks.size());
    for (const Track& t : tracks) texts.insert(t.id, tagValue(field, t));
  }
  for (const Track& t : tracks) {
    s.trackIds.append(t.id);
    s.trackGlobalKeys.insert(t.id, newTrackKey());
  }
  s.currentTrackIds = s.trackIds;
  s.tracks = tracks;
  s.editAllTracks = true;
  return s;
}

TagEditorState TagEditing::build(platform::Ref&) {
  return TagEditorState::fromTracks({});
}

void TagEditing::initialize(const QList<qint64>& trackIds) {
  // A catalogue that reloads (just after a flush of the write queue) still holds its last
  // data; only a catalogue that never loaded, or failed, counts as empty.
  const platform::AsyncValue<TracksState> catalogue = ref().read(tracksProvider);
  QList<Track> found;
  if (catalogue.hasValue()) {
    const TrackMap& byId = catalogue.value()->tracksById;
    for (qint64 id : trackIds) {
      if (const Track* t = byId.find(id)) found.append(*t);
    }
  }
  setState(TagEditorState::fromTracks(found));
}

void TagEditing::setCurrentTrackIds(const QList<qint64>& ids) {
  TagEditorState next = state();
  QList<qint64> current;
  // With 1, 2 current and 2, 3 given, Shift makes it 1, 2, 3; without Shift it is 2, 3.
  if (shiftHeld()) current = state().currentTrackIds;
  for (qint64 id : ids) {
    if (!current.contains(id)) current.append(id);
  }
  next.currentTrackIds = current;
  next.editAllTracks = ids.size() == state().tracks.size();
  setState(std::move(next));
}

void TagEditing::toggleEditAllTracks(bool all) {
  TagEditorState next = state();
  next.currentTrackIds.clear();
  if (all) {
    next.currentTrackIds = next.trackIds;
  } else if (!next.tracks.isEmpty()) {
    // Leaving all-tracks mode falls back to the first track, so a filled editor still has one
    // track to edit.
    next.currentTrackIds.append(next.tracks.first().id);
  }
  next.editAllTracks = all;
  setState(std::move(next));
}

std::optional<Track> TagEditing::nextTrack() {
  const int index = state().currentTrackIndex();
  // Without exactly one current track the index is -1 and nothing moves. Of three tracks, index 2
  // is the last, as 2 + 1 reaches the size.
  if (index < 0 || index + 1 >= state().tracks.size()) return std::nullopt;
  const Track track = state().tracks[index + 1];
  TagEditorState next = state();
  next.currentTrackIds = {track.id};
  setState(std::move(next));
  return track;
}

std::optional<Track> TagEditing::previousTrack() {
  const int index = state().currentTrackIndex();
  if (index < 1) return std::nullopt;
  const Track track = state().tracks[index - 1];
  TagEditorState next = state();
  next.currentTrackIds = {track.id};
  setState(std::move(next));
  return track;
}

QCoro::Task<void> TagEditing::updateTracks(TagField field, std::optional<QString> value,
                                           std::optional<QList<qint64>> trackIds) {
  // Settled before anything is awaited, so a later change of selection does not redirect this
  // edit.
  const QList<qint64> ids = trackIds ? *trackIds : state().currentTrackIds;
  TagEditorState next = state();
  FieldTexts& texts = next.fieldValues[static_cast<size_t>(field)];
  for (qint64 id : ids) {
    if (texts.contains(id)) texts[id] = value;
  }
  // The new texts are set before the queue is awaited, so the editor shows them without waiting
  // for the write.
  setState(std::move(next));
  TagWriting& writing = ref().notifier(tagWritingProvider);
  auto queueing = writing.queueWrite(field, ids, value);
  co_await std::move(queueing);
}

}  // namespace sorvella
