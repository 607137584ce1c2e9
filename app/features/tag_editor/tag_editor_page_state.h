// The C++ side of the tag editor page (`ScopedTagEditor` / `TagEditor`): a fresh `TagEditing`
// of its own for as long as the page exists, what the top bar, the track selector, the cover
// area and the field controls show, and the commands they call.
//
// `TagEditorPages.open(trackIds)` (QML) or `openTagEditor(container, ids)` (C++) push a page
// for those tracks onto the current section's navigator.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "features/tag_editor/tag_editing.h"
#include "platform/reactive/reactive.h"
#include "providers/tag_writing.h"

class QQmlEngine;
class QJSEngine;

namespace sorvella {

class TagEditorPageState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The ids the page edits, in the caller's order.
  Q_PROPERTY(QVariantList trackIds READ trackIds WRITE setTrackIds NOTIFY trackIdsChanged)
  // Changes at every new state, for bindings that call values().
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY changed)
  Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
  Q_PROPERTY(bool editAllTracks READ editAllTracks NOTIFY changed)
  // One {id, label, selected, key} per edited track, in the page's order.
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  // {location, path} of the first edited track, or null when there is none.
  Q_PROPERTY(QVariant coverMedia READ coverMedia NOTIFY changed)
  Q_PROPERTY(bool isBusy READ isBusy NOTIFY queueChanged)
  // What the last failing tag write said, when it was for one of the page's tracks; empty
  // otherwise.
  Q_PROPERTY(QString writeError READ writeError NOTIFY queueChanged)
  // Why the last picture could not be set; empty when nothing failed.
  Q_PROPERTY(QString pictureError READ pictureError NOTIFY pictureErrorChanged)

 public:
  explicit TagEditorPageState(QObject* parent = nullptr,
                              platform::ProviderContainer* container = nullptr);
  ~TagEditorPageState() override;

  QVariantList trackIds() const;
  void setTrackIds(const QVariantList& ids);
  int revision() const { return revision_; }
  QString title() const;
  bool canPrevious() const;
  bool canNext() const;
  bool editAllTracks() const { return state().editAllTracks; }
  QVariantList chips() const;
  QVariant coverMedia() const;
  bool isBusy() const { return lastWrites_.isBusy; }
  QString writeError() const;
  QString pictureError() const { return pictureError_; }

  // Reads the tracks from the catalogue; the page calls it after its first frame.
  Q_INVOKABLE void initialize();
  Q_INVOKABLE void selectTrack(qint64 id);
  Q_INVOKABLE void toggleEditAllTracks();
  // The key of the chip of the newly current track, or "" when nothing moved.
  Q_INVOKABLE QString nextTrack();
  Q_INVOKABLE QString previousTrack();

  // The field's distinct texts over the current tracks (null for no text); none for a field
  // that is too long to edit.
  Q_INVOKABLE QVariantList values(const QString& field) const;
  // A text field holding, for one of the current tracks, more than kLongestEditableTagText
  // characters cannot be edited here: laying out such a text takes the editor seconds and
  // gigabytes. The field then shows this note instead, and its texts are kept as they are.
  // Empty for every other field.
  Q_INVOKABLE QString tooLongNote(const QString& field) const;
  // Sets the field of the current tracks; null or undefined clears it.
  Q_INVOKABLE void edit(const QString& field, const QVariant& value);

  Q_INVOKABLE QString label(const QString& field) const;
  Q_INVOKABLE bool digitsOnly(const QString& field) const;
  Q_INVOKABLE bool autocomplete(const QString& field) const;
  // The rows of fields, each a list of field names.
  Q_INVOKABLE QVariantList rows() const;

  // The work guess over the current tracks' titles as read when the page opened: one
  // {indexes, prefix} per group.
  Q_INVOKABLE QVariantList guessWork() const;
  // Writes each guess's prefix into the work of the current tracks at its indexes, one queued
  // write per guess; `workGuessesApplied` follows.
  Q_INVOKABLE void applyWorkGuesses(const QVariantList& guesses);

  // The picture chooser (JPEG or PNG); the chosen file goes into the current tracks' files.
  Q_INVOKABLE void pickPicture();
  Q_INVOKABLE void removePicture();
  // Sets the picture of the current tracks from a file, as the chooser does once it answered.
  Q_INVOKABLE void setPictureFromFile(const QString& path);

 signals:
  void trackIdsChanged();
  void changed();
  void queueChanged();
  void pictureErrorChanged();
  void workGuessesApplied();
  // A picture was written or removed (or failed); the cover shows it when it rebuilds.
  void pictureDone();

 private:
  const TagEditorState& state() const;
  // The length of the field's longest text over the current tracks.
  qsizetype longestText(TagField field) const;
  TagEditing* editing();
  void setPictureError(const QString& text);
  QCoro::Task<void> writePicture(std::optional<QByteArray> bytes);
  QCoro::Task<void> choosePicture();

  platform::ProviderContainer* container_;
  int editorId_;
  QList<qint64> ids_;
  platform::Subscription editingSubscription_;
  platform::Subscription queueSubscription_;
  int revision_ = 0;
  TagWriterState lastWrites_;
  QString pictureError_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Opens the tag editor for those tracks on the current section's navigator.
void openTagEditor(platform::ProviderContainer& container, const QList<qint64>& trackIds);

// `TagEditorPages.open(trackIds)` for QML callers (the tracks table, the album page, the track
// menu).
class TagEditorPages : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  static TagEditorPages* create(QQmlEngine*, QJSEngine*);
  Q_INVOKABLE void open(const QVariantList& trackIds);
  // The page's QML file, for callers that push it themselves.
  Q_INVOKABLE QString pageUrl() const;
};

}  // namespace sorvella
