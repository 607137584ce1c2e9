// A view's copy of an item model's rows, kept only from the model's signals, as a ListView
// keeps its delegates: at any time it must read as the model does. It also counts what the
// model told: resets, and rows inserted, removed, moved and changed.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QStringList>
#include <functional>
#include <memory>

namespace sorvella::test {

class ModelMirror {
 public:
  // `text` reads one row as the view shows it.
  ModelMirror(QAbstractItemModel& model, std::function<QString(const QModelIndex&)> text)
      : model_(model),
        text_(std::move(text)),
        tester_(std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Warning)) {
    rows_ = read();
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
      ++resets;
      rows_ = read();
    });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex&, int first, int last) {
                       for (int i = first; i <= last; ++i) rows_.insert(i, textAt(i));
                       inserted += last - first + 1;
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [this](const QModelIndex&, int first, int last) {
                       rows_.remove(first, last - first + 1);
                       removed += last - first + 1;
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                       for (int i = first; i <= last; ++i) {
                         rows_.move(first, to > first ? to - 1 : to);
                       }
                       moved += last - first + 1;
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& a, const QModelIndex& b) {
                       for (int i = a.row(); i <= b.row(); ++i) rows_[i] = textAt(i);
                       changed += b.row() - a.row() + 1;
                     });
  }

  // The rows as the signals left them; equal to `now()` after any change told right.
  const QStringList& rows() const { return rows_; }
  QStringList now() const { return read(); }
  // What was told since the last call.
  struct Told {
    int resets = 0;
    int inserted = 0;
    int removed = 0;
    int moved = 0;
    int changed = 0;
    bool operator==(const Told&) const = default;
  };
  Told take() {
    Told t{resets, inserted, removed, moved, changed};
    resets = inserted = removed = moved = changed = 0;
    return t;
  }

 private:
  QString textAt(int row) const { return text_(model_.index(row, 0)); }
  QStringList read() const {
    QStringList out;
    for (int i = 0; i < model_.rowCount(); ++i) out << textAt(i);
    return out;
  }

  QAbstractItemModel& model_;
  std::function<QString(const QModelIndex&)> text_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
  QStringList rows_;
  int resets = 0, inserted = 0, removed = 0, moved = 0, changed = 0;
};

inline std::ostream& operator<<(std::ostream& os, const ModelMirror::Told& t) {
  return os << "{resets " << t.resets << ", inserted " << t.inserted << ", removed " << t.removed
            << ", moved " << t.moved << ", changed " << t.changed << "}";
}

}  // namespace sorvella::test
