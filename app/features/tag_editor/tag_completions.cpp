/*
 * Collects the distinct texts of one tag field over the catalogue and answers substring queries on
 * them. The caller sets the field, then build() copies the catalogue's tracks and has a worker
 * thread turn them into a CompletionList. The finished list comes back through a future watcher,
 * and until then match() returns nothing. The field has to be set before build(), because a list
 * that was started or finished is not built again.
 */
#include "features/tag_editor/tag_completions.h"

#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <numeric>

#include "features/tag_editor/tag_editor_fields.h"
#include "platform/reactive/qml_container.h"
#include "providers/tracks.h"

namespace sorvella {

CompletionList CompletionList::build(TagField field, const TrackMap& tracks) {
  CompletionList list;
  QSet<QString> seen;
  seen.reserve(tracks.size());
  std::vector<QString> texts;
  for (const Track& track : tracks) {
    std::optional<QString> text = tagValue(field, track);
    // A text too long to edit is no completion either.
    if (!text || text->size() > kLongestEditableTagText || seen.contains(*text)) continue;
    seen.insert(*text);
    texts.push_back(std::move(*text));
  }
  // match() walks this order and may stop at its limit, so the shortest texts have to come first.
  // Texts "bb", "a", "cc" become "a", "bb", "cc".
  std::stable_sort(texts.begin(), texts.end(),
                   [](const QString& a, const QString& b) { return a.size() < b.size(); });
  list.lowered_.reserve(texts.size());
  // Entry i here is the lower-case form of texts_[i], so both lists must keep the same order and
  // length.
  for (const QString& t : texts) list.lowered_.push_back(t.toLower());
  list.texts_ = std::move(texts);
  return list;
}

QStringList CompletionList::match(const QString& text, int limit) const {
  QStringList out;
  if (text.size() < 2) return out;
  const QString needle = text.toLower();
  for (size_t i = 0; i < lowered_.size(); ++i) {
    if (lowered_[i].size() < needle.size()) continue;
    if (!lowered_[i].contains(needle)) continue;
    out.append(texts_[i]);
    if (limit > 0 && out.size() >= limit) break;
  }
  return out;
}

TagCompletions::TagCompletions(QObject* parent, platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {}

void TagCompletions::setField(const QString& field) {
  if (field == field_) return;
  field_ = field;
  emit fieldChanged();
}

void TagCompletions::build() {
  if (built_ || building_ || !container_) return;
  const std::optional<TagField> field = tagFieldNamed(field_);
  if (!field || !shouldAutocomplete(*field)) return;
  const platform::AsyncValue<TracksState> catalogue = container_->read(tracksProvider);
  if (!catalogue.hasValue()) {
    built_ = true;
    emit builtChanged();
    return;
  }
  building_ = true;
  auto* watcher = new QFutureWatcher<CompletionList>(this);
  // Connected before the future is set, so the end of a quick build cannot be missed. With this
  // object as context, the handler does not run once the object is gone.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    list_ = watcher->result();
    watcher->deleteLater();
    building_ = false;
    built_ = true;
    emit builtChanged();
  });
  // The lambda owns copies of the field and the track map, so the worker touches neither this
  // object nor the live catalogue.
  watcher->setFuture(QtConcurrent::run([field = *field, tracks = catalogue.value()->tracksById] {
    return CompletionList::build(field, tracks);
  }));
}

QStringList TagCompletions::match(const QString& text) const {
  if (!built_) return {};
  return list_.match(text, kShown);
}

}  // namespace sorvella
