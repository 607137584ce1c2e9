// A classical work: a composer and a work title, compared exactly (letter case counts).
#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

namespace sorvella {

struct ClassicalWork {
  Q_GADGET
  Q_PROPERTY(QString composer MEMBER composer CONSTANT)
  Q_PROPERTY(QString work MEMBER work CONSTANT)

 public:
  QString composer;
  QString work;

  bool operator==(const ClassicalWork&) const = default;
  friend size_t qHash(const ClassicalWork& w, size_t seed = 0) {
    return qHashMulti(seed, w.composer, w.work);
  }
  QString toString() const {
    return "ClassicalWork(composer: " + composer + ", work: " + work + ")";
  }
};

}  // namespace sorvella

Q_DECLARE_METATYPE(sorvella::ClassicalWork)

template <>
struct std::hash<sorvella::ClassicalWork> {
  size_t operator()(const sorvella::ClassicalWork& w) const noexcept { return qHash(w); }
};
