// `GlobalSearchState`: the C++ half of the search screen. It follows the query and the
// results of the global search and offers the screen's gestures: typing, choosing result
// types, and opening or playing a result.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include "platform/reactive/reactive.h"
#include "providers/global_search.h"

namespace sorvella {

class GlobalSearchState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString search READ search NOTIFY queryChanged)
  // The chosen types by name ("albums", ...); empty: all.
  Q_PROPERTY(QStringList resultTypes READ resultTypes NOTIFY queryChanged)
  Q_PROPERTY(QStringList allResultTypes READ allResultTypes CONSTANT)
  // Album values.
  Q_PROPERTY(QVariantList albums READ albums NOTIFY resultsChanged)
  // Per track: id, title, artist, location, path.
  Q_PROPERTY(QVariantList tracks READ tracks NOTIFY resultsChanged)
  Q_PROPERTY(QStringList artists READ artists NOTIFY resultsChanged)
  Q_PROPERTY(QStringList labels READ labels NOTIFY resultsChanged)
  Q_PROPERTY(QStringList composers READ composers NOTIFY resultsChanged)
  // "No matches found." is due: a search text that is not blank found nothing.
  Q_PROPERTY(bool noMatches READ noMatches NOTIFY resultsChanged)
  // The latest search failed (the previous results, if any, stay).
  Q_PROPERTY(bool failed READ failed NOTIFY resultsChanged)

 public:
  explicit GlobalSearchState(QObject* parent = nullptr);
  // Follows `container` (the root container when null).
  explicit GlobalSearchState(platform::ProviderContainer* container, QObject* parent = nullptr);
  ~GlobalSearchState() override;

  QString search() const { return query_.search; }
  QStringList resultTypes() const;
  QStringList allResultTypes() const;
  QVariantList albums() const;
  QVariantList tracks() const;
  QStringList artists() const { return results_.artists; }
  QStringList labels() const { return results_.labels; }
  QStringList composers() const { return results_.composers; }
  bool noMatches() const;
  bool failed() const { return failed_; }

  // Every change of the field's text.
  Q_INVOKABLE void setSearch(const QString& text);
  // A type chip or menu entry ("" for "All"): that type alone, or all types again when it
  // is already the chosen one.
  Q_INVOKABLE void toggleResultType(const QString& type);
  // A fresh search: all types and an empty text, results computed again.
  Q_INVOKABLE void reset();
  // The queue becomes this one track.
  Q_INVOKABLE void playTrack(qint64 trackId);
  Q_INVOKABLE void playAlbum(const QVariant& album);
  // The properties of the album grid of an artist, label or composer name.
  Q_INVOKABLE QVariantMap namePage(const QString& kind, const QString& name) const;

 signals:
  void queryChanged();
  void resultsChanged();

 private:
  void onResults(const platform::AsyncValue<GlobalSearchResults>& value);

  platform::ProviderContainer* container_ = nullptr;
  GlobalSearchQueryState query_;
  GlobalSearchResults results_;
  bool failed_ = false;
  platform::Subscription querySub_;
  platform::Subscription resultsSub_;
};

}  // namespace sorvella
