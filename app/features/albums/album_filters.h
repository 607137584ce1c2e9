// `AlbumFilters`: the album filters that QML pages pass to the album grid, made where the
// rules for them live.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace sorvella {

class AlbumFilters : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit AlbumFilters(QObject* parent = nullptr) : QObject(parent) {}

  // The albums of one value of an aggregate kind (an AggregateExtractor name); a null or
  // undefined value stands for the albums without any value of the kind.
  Q_INVOKABLE QVariantMap ofAggregate(const QString& extractor, const QVariant& value) const;
  // The albums sharing an artist with `artists`, latest year first.
  Q_INVOKABLE QVariantMap ofArtists(const QStringList& artists) const;
  // The albums of a classical work, latest year first.
  Q_INVOKABLE QVariantMap ofWork(const QString& composer, const QString& work) const;
};

}  // namespace sorvella
