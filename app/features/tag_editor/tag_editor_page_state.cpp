/*
 * Connects the tag editor page to its own TagEditing state, the shared tag write queue and the
 * picture writer. Subscriptions turn changes of state into signals that make QML read the
 * properties again, while commands go the other way, to the notifier or into detached coroutines.
 * Setting the track ids only stores them; initialize() then loads the tracks. Work that outlives a
 * call holds a weak pointer to alive_ and checks it after each wait, because the page may be
 * closed by then.
 */
#include "features/tag_editor/tag_editor_page_state.h"

#include <QFile>
#include <QLocale>
#include <algorithm>

#include "core/log.h"
#include "core/work_guess.h"
#include "features/root/root_navigation.h"
#include "features/tag_editor/tag_editor_fields.h"
#include "platform/channels/crash_reports.h"
#include "platform/process/chooser.h"
#include "platform/reactive/qml_container.h"
#include "providers/file_write_failures.h"
#include "providers/picture_writer.h"
#include "providers/tag_writing.h"

namespace sorvella {
namespace {

QString trackNumberText(const Track& track, const QString& none) {
  return track.trackNumber ? QString::number(*track.trackNumber) : none;
}

}  // namespace

TagEditorPageState::TagEditorPageState(QObject* parent, platform::ProviderContainer* container)
    : QObject(parent),
      container_(platform::containerForQml(container)),
      editorId_(nextTagEditorId()) {
  // Without a container the page stays usable but empty: state() gives an empty state and the
  // commands do nothing.
  if (!container_) return;
  editingSubscription_ =
      container_->listen(tagEditingProvider(editorId_), [this](const auto&, const auto&) {
        ++revision_;
        emit changed();
      });
  queueSubscription_ = container_->listen(
      tagWritingProvider,
      [this](const auto&, const TagWriterState& next) {
        // Only these three parts are compared, so other changes in the queue's state are stored
        // without making the bindings read again.
        const bool same = lastWrites_.isBusy == next.isBusy &&
                          lastWrites_.lastError == next.lastError &&
                          lastWrites_.lastErrorTrackIds == next.lastErrorTrackIds;
        lastWrites_ = next;
        if (!same) emit queueChanged();
      },
      true);
}

TagEditorPageState::~TagEditorPageState() = default;

TagEditing* TagEditorPageState::editing() {
  return container_ ? &container_->notifier(tagEditingProvider(editorId_)) : nullptr;
}

const TagEditorState& TagEditorPageState::state() const {
  // Laid out by fromTracks() rather than default constructed, so valuesOf() finds an empty table
  // for every field instead of indexing an empty vector.
  static const TagEditorState empty = TagEditorState::fromTracks({});
  if (!container_) return empty;
  return container_->notifier(tagEditingProvider(editorId_)).state();
}

QVariantList TagEditorPageState::trackIds() const {
  QVariantList out;
  for (qint64 id : ids_) out << id;
  return out;
}

void TagEditorPageState::setTrackIds(const QVariantList& ids) {
  QList<qint64> next;
  for (const QVariant& v : ids) next << v.toLongLong();
  if (next == ids_) return;
  ids_ = next;
  emit trackIdsChanged();
  // writeError() depends on the page's ids too, so its bindings have to read again although the
  // queue itself has not changed.
  emit queueChanged();
}

QString TagEditorPageState::writeError() const {
  // The queue is shared by every editor; a failure on other tracks is none of this page's.
  for (qint64 id : lastWrites_.lastErrorTrackIds) {
    if (ids_.contains(id)) return lastWrites_.lastError;
  }
  return {};
}

void TagEditorPageState::initialize() {
  if (TagEditing* e = editing()) e->initialize(ids_);
}

// Gives "Track 7" for one current track, "Track 0" when that track has no number, and "3 tracks"
// for three current ones.
QString TagEditorPageState::title() const {
  const TagEditorState& s = state();
  if (s.currentTrackIds.size() == 1) {
    for (const Track& t : s.tracks) {
      if (t.id == s.currentTrackIds.first()) return "Track " + trackNumberText(t, "0");
    }
    return QStringLiteral("Track 0");
  }
  return QString::number(s.currentTrackIds.size()) + " tracks";
}

bool TagEditorPageState::canPrevious() const {
  // Index 0 is the first track and -1 means none or several are current; neither has a previous
  // one.
  return state().currentTrackIndex() > 0;
}

bool TagEditorPageState::canNext() const {
  const int index = state().currentTrackIndex();
  return index >= 0 && index < state().tracks.size() - 1;
}

QVariantList TagEditorPageState::chips() const {
  const TagEditorState& s = state();
  QVariantList out;
  for (const Track& t : s.tracks) {
    out << QVariantMap{{"id", t.id},
                       {"label", trackNumberText(t, "-")},
                       {"selected", s.currentTrackIds.contains(t.id)},
                       {"key", s.trackGlobalKeys.value(t.id)}};
  }
  return out;
}

QVariant TagEditorPageState::coverMedia() const {
  const TagEditorState& s = state();
  if (s.tracks.isEmpty()) return {};
  const Track& first = s.tracks.first();
  return QVariantMap{{"location", int(first.location)}, {"path", first.path.text()}};
}

void TagEditorPageState::selectTrack(qint64 id) {
  if (TagEditing* e = editing()) e->setCurrentTrackIds({id});
}

void TagEditorPageState::toggleEditAllTracks() {
  if (TagEditing* e = editing()) e->toggleEditAllTracks(!state().editAllTracks);
}

QString TagEditorPageState::nextTrack() {
  TagEditing* e = editing();
  if (!e) return {};
  const std::optional<Track> t = e->nextTrack();
  // This is the same key that chips() gives for the track, so QML can find the chip to bring into
  // view. Moving changes only the selection, so the keys still hold after it.
  return t ? state().trackGlobalKeys.value(t->id) : QString();
}

QString TagEditorPageState::previousTrack() {
  TagEditing* e = editing();
  if (!e) return {};
  const std::optional<Track> t = e->previousTrack();
  return t ? state().trackGlobalKeys.value(t->id) : QString();
}

// Counts UTF-16 units, as QString::size() does. Null texts and ids without an entry count as 0.
qsizetype TagEditorPageState::longestText(TagField field) const {
  const TagEditorState& s = state();
  const FieldTexts& texts = s.valuesOf(field);
  qsizetype longest = 0;
  for (qint64 id : s.currentTrackIds) {
    const auto it = texts.constFind(id);
    if (it != texts.constEnd() && *it) longest = std::max(longest, (*it)->size());
  }
  return longest;
}

QString TagEditorPageState::tooLongNote(const QString& field) const {
  const std::optional<TagField> f = tagFieldNamed(field);
  if (!f) return {};
  const qsizetype longest = longestText(*f);
  // The limit itself is still editable: 20000 gives no note, while 20001 gives one starting with
  // "20,001 characters".
  if (longest <= kLongestEditableTagText) return {};
  return QStringLiteral(
             "%1 characters: too long to edit here (at most %2). The text is kept as it is.")
      .arg(QLocale(QLocale::English).toString(qlonglong(longest)),
           QLocale(QLocale::English).toString(qlonglong(kLongestEditableTagText)));
}

QVariantList TagEditorPageState::values(const QString& field) const {
  QVariantList out;
  const std::optional<TagField> f = tagFieldNamed(field);
  // One text over the limit empties the whole list, so the long text never reaches a QML text
  // field; tooLongNote() tells the user why.
  if (!f || longestText(*f) > kLongestEditableTagText) return out;
  for (const std::optional<QString>& v : state().currentValues(*f)) {
    // A missing text goes out as a JavaScript null, which QML can tell apart from an empty string.
    out << (v ? QVariant(*v) : QVariant::fromValue(nullptr));
  }
  return out;
}

void TagEditorPageState::edit(const QString& field, const QVariant& value) {
  const std::optional<TagField> f = tagFieldNamed(field);
  TagEditing* e = editing();
  if (!f || !e) return;
  // QML's undefined arrives as an invalid variant and its null as a nullptr variant; both clear
  // the field. An empty string is neither and is passed on as a text.
  const bool isNull =
      !value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Nullptr;
  std::optional<QString> text;
  if (!isNull) text = value.toString();
  platform::runDetached(e->updateTracks(*f, text), QStringLiteral("Tag edit"));
}

QString TagEditorPageState::label(const QString& field) const {
  const std::optional<TagField> f = tagFieldNamed(field);
  return f ? labelText(*f) : QString();
}

bool TagEditorPageState::digitsOnly(const QString& field) const {
  const std::optional<TagField> f = tagFieldNamed(field);
  return f && inputFormatters(*f).has_value();
}

bool TagEditorPageState::autocomplete(const QString& field) const {
  const std::optional<TagField> f = tagFieldNamed(field);
  return f && shouldAutocomplete(*f);
}

QVariantList TagEditorPageState::rows() const {
  QVariantList out;
  for (const auto& row : tagEditorRows()) {
    QStringList names;
    for (TagField f : row) names << tagFieldName(f);
    out << names;
  }
  return out;
}

// The indexes count positions in currentTracks(), which follows the page's track order.
// applyWorkGuesses() resolves them against that same list, so the selection has to stay as it is
// between the two calls.
QVariantList TagEditorPageState::guessWork() const {
  QStringList titles;
  for (const Track& t : state().currentTracks()) titles << t.title.text();
  QVariantList out;
  for (const WorkGuess& g : guessWorkPrefix(titles)) {
    QVariantList indexes;
    for (int i : g.indexes) indexes << i;
    out << QVariantMap{{"indexes", indexes}, {"prefix", g.prefix}};
  }
  return out;
}

void TagEditorPageState::applyWorkGuesses(const QVariantList& guesses) {
  TagEditing* e = editing();
  if (!e) return;
  QList<WorkGuess> list;
  for (const QVariant& v : guesses) {
    const QVariantMap m = v.toMap();
    WorkGuess g;
    for (const QVariant& i : m.value("indexes").toList()) g.indexes << i.toInt();
    g.prefix = m.value("prefix").toString();
    list << g;
  }
  // Everything the coroutine needs comes in as a parameter, since parameters live in its frame.
  // Captures would live in the lambda object, which is gone when this method returns while the
  // coroutine may still be waiting.
  auto apply = [](TagEditing* editing, QList<WorkGuess> guesses, QList<Track> current,
                  std::weak_ptr<bool> alive, TagEditorPageState* page) -> QCoro::Task<void> {
    for (const WorkGuess& g : guesses) {
      QList<qint64> ids;
      for (int i : g.indexes) {
        // Indexes outside the list are dropped: with current ids 11, 12, 13, the indexes 0, 2, 9
        // give 11 and 13.
        if (i >= 0 && i < current.size()) ids << current[i].id;
      }
      // Checked before each guess, as the page may have closed during the previous wait; the
      // remaining guesses are then left unwritten.
      if (alive.expired()) co_return;
      auto queueing = editing->updateTracks(TagField::work, g.prefix, ids);
      co_await std::move(queueing);
    }
    if (!alive.expired()) emit page->workGuessesApplied();
  };
  platform::runDetached(apply(e, std::move(list), state().currentTracks(), alive_, this),
                        QStringLiteral("Guessed work tags"));
}

void TagEditorPageState::setPictureError(const QString& text) {
  if (pictureError_ == text) return;
  pictureError_ = text;
  emit pictureErrorChanged();
}

QCoro::Task<void> TagEditorPageState::writePicture(std::optional<QByteArray> bytes) {
  // These copies are taken before the wait, so the write goes to the tracks that were current at
  // the start, whatever is selected later. After the wait, members may be used only once `alive`
  // has been checked.
  const std::weak_ptr<bool> alive = alive_;
  platform::ProviderContainer* container = container_;
  const QList<Track> tracks = state().currentTracks();
  QString failure;
  const QString action =
      bytes ? QStringLiteral("embed the picture in") : QStringLiteral("remove the picture from");
  try {
    auto writing = container->notifier(pictureWriterProvider).setPicture(std::move(bytes), tracks);
    const WriteOutcome outcome = co_await std::move(writing);
    failure = fileWriteFailureMessage(action, outcome, tracks.size());
  } catch (const std::exception& e) {
    // An exception ends as failure text like a failed outcome does, so the page hears of both in
    // the same way.
    failure = QString::fromUtf8(e.what());
    qCCritical(lcTagging).noquote() << withError(QStringLiteral("Setting the picture failed"), e);
  }
  if (alive.expired()) co_return;
  // Set before the signal, so a handler of pictureDone already reads the result of this write in
  // pictureError.
  setPictureError(failure);
  emit pictureDone();
}

void TagEditorPageState::setPictureFromFile(const QString& path) {
  if (!container_) return;
  // Asked before the file is opened, so a refused file is never read into memory. A refusal or a
  // failed open shows its error without emitting pictureDone.
  if (const auto refusal = PictureWriter::refusalOfFile(path)) {
    setPictureError(*refusal);
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    setPictureError(QStringLiteral("The picture cannot be read: %1").arg(file.errorString()));
    return;
  }
  // Clears the message of an earlier attempt, so it does not stay up while the new write runs.
  setPictureError({});
  platform::runDetached(writePicture(file.readAll()), QStringLiteral("Set picture"));
}

// Waits for the chooser, then goes on as setPictureFromFile() does. When nothing is chosen it ends
// quietly and leaves an earlier error as it was.
QCoro::Task<void> TagEditorPageState::choosePicture() {
  const std::weak_ptr<bool> alive = alive_;
  std::optional<QString> chosen;
  try {
    auto choosing = platform::chooseFile({"jpg", "jpeg", "png"});
    chosen = co_await std::move(choosing);
  } catch (const std::exception& e) {
    qCCritical(lcTagging).noquote() << withError(QStringLiteral("The picture chooser failed"), e);
    if (!alive.expired()) setPictureError(QString::fromUtf8(e.what()));
    co_return;
  }
  if (alive.expired() || !chosen) co_return;
  setPictureFromFile(*chosen);
}

void TagEditorPageState::pickPicture() {
  if (container_) platform::runDetached(choosePicture(), QStringLiteral("Choose picture"));
}

void TagEditorPageState::removePicture() {
  if (!container_) return;
  setPictureError({});
  // No bytes means removal; writePicture() otherwise takes the same path as for a new picture.
  platform::runDetached(writePicture(std::nullopt), QStringLiteral("Remove picture"));
}

void openTagEditor(platform::ProviderContainer& container, const QList<qint64>& trackIds) {
  QVariantList ids;
  for (qint64 id : trackIds) ids << id;
  // The temporary object serves only to reach pageUrl(), which uses no state of its own, so the
  // address stays in one place.
  container.notifier(rootNavigationProvider)
      .pushView(QVariant(TagEditorPages().pageUrl()), QVariantMap{{"trackIds", ids}});
}

// The QML engine calls this for the singleton and takes ownership of the object it returns.
TagEditorPages* TagEditorPages::create(QQmlEngine*, QJSEngine*) {
  return new TagEditorPages();
}

void TagEditorPages::open(const QVariantList& trackIds) {
  platform::ProviderContainer* container = platform::containerForQml();
  // Without a container there is no navigator to push onto, so the call does nothing.
  if (!container) return;
  QList<qint64> ids;
  for (const QVariant& v : trackIds) ids << v.toLongLong();
  openTagEditor(*container, ids);
}

QString TagEditorPages::pageUrl() const {
  return QStringLiteral("qrc:/Sorvella/features/tag_editor/ScopedTagEditor.qml");
}

}  // namespace sorvella
