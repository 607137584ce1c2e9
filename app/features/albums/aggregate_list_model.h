// `AggregateListModel` and `WorksListModel`: the C++ halves of the artists, composers, genres,
// labels and years lists and of the works list. Each watches its provider in the root
// container for the filter text typed and hands the rows to QML as a list model.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QQmlParserStatus>

#include "platform/reactive/reactive.h"
#include "providers/aggregates.h"

namespace sorvella {

// The works whose lower-cased title contains the lower-cased filter; filters shorter than two
// characters keep every work.
QList<ClassicalWork> filterWorks(const QList<ClassicalWork>& works, const QString& filter);
// One performance of a work: the catalogue's tracks of that work and composer (exact), grouped
// by album artist (else artist); the group at `pick` (taken modulo the count), in disc and
// track order. Empty when no track is of the work.
std::vector<Track> performanceOf(const TrackMap& tracks, const ClassicalWork& work, quint32 pick);

class AggregateListModel : public QAbstractListModel, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString extractor MEMBER extractor_)
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { ValueRole = Qt::UserRole + 1, HasValueRole, CountRole };
  explicit AggregateListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void classBegin() override {}
  void componentComplete() override;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(rows_.size()); }

  Q_INVOKABLE void setFilter(const QString& text);

 signals:
  void countChanged();

 private:
  void watch();

  QString extractor_;
  AggregateExtractor kind_ = AggregateExtractor::allArtists;
  QString filter_;
  // The next rows are for a new filter: made anew rather than followed.
  bool refilter_ = false;
  AggregateCounts rows_;
  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription sub_;
};

class WorksListModel : public QAbstractListModel, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY changed)
  // Loaded, and the catalogue holds no work at all.
  Q_PROPERTY(bool noWorks READ noWorks NOTIFY changed)

 public:
  enum Role { WorkRole = Qt::UserRole + 1, ComposerRole };
  explicit WorksListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void classBegin() override {}
  void componentComplete() override;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(rows_.size()); }
  bool noWorks() const { return loaded_ && works_.isEmpty(); }

  Q_INVOKABLE void setFilter(const QString& text);
  // Plays one performance of a random work among the rows.
  Q_INVOKABLE void playRandomWork();

 signals:
  void changed();

 private:
  // The rows for the filter; `newFilter` makes them anew, else they follow by work.
  void refilter(bool newFilter);

  QString filter_;
  bool loaded_ = false;
  QList<ClassicalWork> works_;
  QList<ClassicalWork> rows_;
  platform::ProviderContainer* container_ = nullptr;
  platform::Subscription sub_;
};

}  // namespace sorvella
