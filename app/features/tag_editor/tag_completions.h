// The completions of one tag editor field: the distinct texts of that field over the whole
// catalogue, built once, and the ones containing what is typed, shortest first.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/reactive/reactive.h"
#include "state/tag_field.h"
#include "state/tracks_state.h"

namespace sorvella {

// The completion texts, lower-cased once and kept in length order, so a match is one pass that
// keeps that order.
class CompletionList {
 public:
  CompletionList() = default;
  // The distinct non-null texts of the field over the catalogue's tracks, in catalogue order,
  // then stably ordered by length.
  static CompletionList build(TagField field, const TrackMap& tracks);

  // The texts containing `text` (compared in lower case), shortest first; nothing for fewer
  // than 2 characters. At most `limit` when limit > 0.
  QStringList match(const QString& text, int limit = 0) const;
  qsizetype size() const { return texts_.size(); }

 private:
  std::vector<QString> texts_;
  std::vector<QString> lowered_;
};

// `TagEditorTextField`'s completions. The list is built at `build()` (the field's first focus
// change) from the catalogue as it is then, on a worker (going over 100,000 tracks takes tens
// of milliseconds); until `built` nothing matches.
class TagCompletions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString field READ field WRITE setField NOTIFY fieldChanged)
  Q_PROPERTY(bool built READ built NOTIFY builtChanged)

 public:
  // Shown under a field at most; the rest are further down the same order.
  static constexpr int kShown = 50;

  explicit TagCompletions(QObject* parent = nullptr,
                          platform::ProviderContainer* container = nullptr);

  QString field() const { return field_; }
  void setField(const QString& field);
  bool built() const { return built_; }

  // Builds the list once; a field without completions never builds one.
  Q_INVOKABLE void build();
  Q_INVOKABLE QStringList match(const QString& text) const;

 signals:
  void fieldChanged();
  void builtChanged();

 private:
  platform::ProviderContainer* container_;
  QString field_;
  bool built_ = false;
  bool building_ = false;
  CompletionList list_;
};

}  // namespace sorvella
