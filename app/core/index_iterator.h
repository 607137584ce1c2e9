// An iterator over a container that hands out its items by index (`container.at(i)`).
#pragma once

#include <QtGlobal>
#include <iterator>

namespace sorvella {

// Pairs a pointer to the container with a position. The container must outlive the iterator and
// stay at its address, and positions are passed to at() without a check here.
template <typename Container, typename T>
class IndexIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = qsizetype;
  using pointer = const T*;
  using reference = const T&;

  // A default-made iterator has no container, so it may be assigned to but not dereferenced.
  IndexIterator() = default;
  IndexIterator(const Container* container, qsizetype i) : container_(container), i_(i) {}

  // Needs an at() that returns a reference to a stored item, not a temporary.
  const T& operator*() const { return container_->at(i_); }
  const T* operator->() const { return &container_->at(i_); }
  IndexIterator& operator++() {
    ++i_;
    return *this;
  }
  IndexIterator operator++(int) {
    IndexIterator before = *this;
    ++i_;
    return before;
  }
  IndexIterator& operator+=(qsizetype n) {
    i_ += n;
    return *this;
  }
  IndexIterator operator+(qsizetype n) const { return {container_, i_ + n}; }
  qsizetype operator-(const IndexIterator& o) const { return i_ - o.i_; }
  // Compares positions only; both iterators must belong to the same container.
  bool operator==(const IndexIterator& o) const { return i_ == o.i_; }

 private:
  const Container* container_ = nullptr;
  qsizetype i_ = 0;
};

}  // namespace sorvella
