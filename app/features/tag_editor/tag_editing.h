// The state of one open tag editor (`TagEditing`, a member of `tagEditingProvider` per editor):
// the tracks it edits, the current ones among them (every edit applies to those), and the text
// of every field for every edited track as the editor shows it. It is read from the catalogue
// once, when the editor opens; edits change the texts at once and go to the write queue.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "db/tables/tracks_table.h"
#include "platform/reactive/reactive.h"
#include "state/tag_field.h"

namespace sorvella {

using FieldTexts = QHash<qint64, std::optional<QString>>;

struct TagEditorState {
  QList<qint64> currentTrackIds;  // insertion order, no repeats
  bool editAllTracks = true;
  std::vector<FieldTexts> fieldValues;  // one per TagField, in declaration order
  QList<qint64> trackIds;
  QList<Track> tracks;
  QHash<qint64, QString> trackGlobalKeys;

  bool operator==(const TagEditorState&) const = default;

  const FieldTexts& valuesOf(TagField field) const {
    return fieldValues[static_cast<size_t>(field)];
  }
  QList<Track> currentTracks() const;
  // The position of the one current track in `tracks`; -1 with none or several current.
  int currentTrackIndex() const;
  // The distinct texts of the field over the current tracks, in current order; null is a
  // text of its own.
  QList<std::optional<QString>> currentValues(TagField field) const;

  static TagEditorState fromTracks(const QList<Track>& tracks);
};

class TagEditing : public platform::Notifier<TagEditorState> {
 public:
  explicit TagEditing(int editorId = 0) : editorId_(editorId) {}
  TagEditorState build(platform::Ref& ref) override;

  // Starts over from the catalogue's current value, or from the last one it had while it
  // reloads; ids the catalogue lacks are left out.
  void initialize(const QList<qint64>& trackIds);
  // With Shift held, adds the ids to the current ones; else they become the current ones.
  void setCurrentTrackIds(const QList<qint64>& ids);
  void toggleEditAllTracks(bool all);
  std::optional<Track> nextTrack();
  std::optional<Track> previousTrack();
  // Sets the text of the field for `trackIds` (the current tracks when not given), then queues
  // the write for those ids.
  QCoro::Task<void> updateTracks(TagField field, std::optional<QString> value,
                                 std::optional<QList<qint64>> trackIds = std::nullopt);

 private:
  int editorId_;
};

// One member per open editor, keyed by the editor's own number, so every page has a fresh
// state of its own that goes with it.
inline const auto tagEditingProvider =
    platform::NotifierProviderFamily<TagEditing, int>::autoDispose("tagEditingProvider");

// A number no other open editor uses.
int nextTagEditorId();

}  // namespace sorvella
