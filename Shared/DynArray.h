#pragma once
// Growable arrays of the disc model.
//
// CDynArray<T>   : value array (bytes, numbers, small records, non-owning pointers). Only manages storage.
// COwningArray<T>: array of pointers to heap objects of type T that it deletes when they leave the array.
//
// Both share one growth rule: when the needed count n exceeds the capacity, the storage becomes
// n + grow step elements, or twice the old capacity when that is more, so that a list built by
// appending one element at a time (thousands of blocks or cells) is copied a logarithmic number of
// times, not at every append. A fresh array still allocates exactly what the first growth needs.
// Copies allocate the source's count + grow step. Storage never shrinks except through FreeExtra or
// clearing.
// Storage of at most a pointer's size (one pointer, a cell's piece, two VOBU sectors) lies in the
// array object itself, in the bytes that hold the grow step while the elements are on the heap: a
// disc model holds several such lists for every cell, and a heap block of their own would take four
// times their bytes. Only an array without grow step keeps its elements there; they then move with
// the array (a move or a swap), where heap storage stays put.
// Indexes are the caller's responsibility; debug builds assert them.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
class CDynArray {
  static_assert(std::is_trivially_copyable_v<T>, "CDynArray holds plain values; use COwningArray for objects");

public:
  // Elements kept in the array object itself while the capacity is at most this.
  static constexpr std::uint32_t kInlineCount =
      sizeof(T) <= sizeof(void*) && alignof(T) <= alignof(void*) ? std::uint32_t(sizeof(void*) / sizeof(T)) : 0;

  CDynArray() = default;
  CDynArray(const CDynArray& other) {
    m_spare.growStep = other.GetGrowStep();
    if (other.m_count > 0) {
      Reallocate(other.m_count + m_spare.growStep);
      std::memcpy(m_data, other.m_data, sizeof(T) * other.m_count);
      m_count = other.m_count;
    }
  }
  CDynArray(CDynArray&& other) noexcept { Swap(other); }
  CDynArray& operator=(const CDynArray& other) {
    if (this == &other) return *this;
    SetSize(static_cast<std::int32_t>(other.m_count), false);
    if (other.m_count) std::memcpy(m_data, other.m_data, sizeof(T) * other.m_count);
    return *this;
  }
  CDynArray& operator=(CDynArray&& other) noexcept {
    if (this != &other) {
      CDynArray tmp(std::move(other));
      Swap(tmp);
    }
    return *this;
  }
  ~CDynArray() { FreeHeap(); }

  // Bytes the array accounts for.
  std::size_t GetAllocatedSize() const { return std::size_t(m_capacity) * sizeof(T) + 16; }

  std::uint32_t GetCount() const { return m_count; }
  std::uint32_t GetCapacity() const { return m_capacity; }
  std::uint32_t GetGrowStep() const { return IsInline() ? 0 : m_spare.growStep; }
  void SetGrowStep(std::uint32_t step) {
    if (IsInline()) {
      if (step == 0) return;
      MoveToHeap(m_capacity);
    }
    m_spare.growStep = step;
  }
  bool IsEmpty() const { return m_count == 0; }
  T* GetData() { return m_data; }
  const T* GetData() const { return m_data; }

  T& operator[](std::uint32_t i) {
    assert(i < m_count);
    return m_data[i];
  }
  const T& operator[](std::uint32_t i) const {
    assert(i < m_count);
    return m_data[i];
  }
  T& GetAt(std::uint32_t i) { return (*this)[i]; }
  const T& GetAt(std::uint32_t i) const { return (*this)[i]; }
  void SetAt(std::uint32_t i, const T& v) { (*this)[i] = v; }

  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_count; }

  // Sets the element count. With clear, every element in use is zeroed (and so is new storage).
  // Without clear, elements that come into use keep what the storage held.
  void SetSize(std::int32_t n, bool clear = false) {
    assert(n >= 0);
    if (n < 0) n = 0;
    if (n > static_cast<std::int32_t>(m_capacity)) {
      std::uint32_t oldCap = m_capacity;
      Reallocate(GrownCapacity(static_cast<std::uint32_t>(n)));
      if (clear) std::memset(static_cast<void*>(m_data + oldCap), 0, sizeof(T) * (m_capacity - oldCap));
    }
    m_count = static_cast<std::uint32_t>(n);
    if (clear && m_count) std::memset(static_cast<void*>(m_data), 0, sizeof(T) * m_count);
  }

  // Empties the array and gives it n zeroed elements in new storage. The system hands out a large
  // block already zeroed, so that its pages cost no memory until they are written.
  void SetSizeZeroed(std::uint32_t n) {
    ReleaseStorage();
    if (n == 0) return;
    const std::uint32_t capacity = GrownCapacity(n);
    if (FitsInline(capacity)) {
      std::memset(m_spare.elements, 0, sizeof(m_spare.elements));
      m_data = Inline();
    } else {
      m_data = static_cast<T*>(std::calloc(capacity, sizeof(T)));
      if (!m_data) throw std::bad_alloc();
    }
    m_capacity = capacity;
    m_count = n;
  }
  // Room for n elements at once, for a list whose length is known before it is built.
  void Reserve(std::uint32_t n) {
    if (n > m_capacity) Reallocate(n);
  }
  std::uint32_t Add(const T& v) {
    T copy = v;  // v may live in our own storage
    Grow(m_count + 1);
    m_data[m_count] = copy;
    return m_count++;
  }

  void InsertAt(std::uint32_t index, const T& v) {
    assert(index <= m_count);
    T copy = v;
    Grow(m_count + 1);
    std::memmove(static_cast<void*>(m_data + index + 1), m_data + index, sizeof(T) * (m_count - index));
    m_data[index] = copy;
    ++m_count;
  }

  void RemoveAt(std::uint32_t index, std::uint32_t n = 1) {
    assert(index + n <= m_count);
    std::memmove(static_cast<void*>(m_data + index), m_data + index + n, sizeof(T) * (m_count - index - n));
    m_count -= n;
  }

  void RemoveAll() { m_count = 0; }

  void FreeExtra() {
    if (m_capacity > m_count) {
      if (m_count == 0) {
        ReleaseStorage();
      } else {
        Reallocate(m_count);
      }
    }
  }

  std::int32_t Find(const T& v) const {
    for (std::uint32_t i = 0; i < m_count; ++i)
      if (std::memcmp(&m_data[i], &v, sizeof(T)) == 0) return static_cast<std::int32_t>(i);
    return -1;
  }

  void Swap(CDynArray& other) noexcept {
    const bool mineInline = IsInline();
    const bool theirsInline = other.IsInline();
    std::swap(m_data, other.m_data);
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_spare, other.m_spare);
    // Inline elements moved with the bytes: each side points at its own.
    if (theirsInline) m_data = Inline();
    if (mineInline) other.m_data = other.Inline();
  }

private:
  void Grow(std::uint32_t n) {
    if (n > m_capacity) Reallocate(GrownCapacity(n));
  }
  // The capacity for n elements when n exceeds the present one.
  std::uint32_t GrownCapacity(std::uint32_t n) const {
    const std::uint64_t wanted =
        std::max<std::uint64_t>(std::uint64_t(n) + GetGrowStep(), std::uint64_t(m_capacity) * 2);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, UINT32_MAX));
  }
  bool FitsInline(std::uint32_t capacity) const {
    return capacity > 0 && capacity <= kInlineCount && GetGrowStep() == 0;
  }
  // New storage of capacity elements holding what the old one held, as far as both reach.
  void Reallocate(std::uint32_t capacity) {
    if (FitsInline(capacity)) {
      if (!IsInline()) {
        T* heap = m_data;
        if (heap) std::memcpy(m_spare.elements, static_cast<const void*>(heap), sizeof(T) * std::min(m_capacity, capacity));
        std::free(heap);
        m_data = Inline();
      }
      m_capacity = capacity;
    } else if (IsInline()) {
      MoveToHeap(capacity);
    } else {
      void* p = std::realloc(m_data, std::size_t(capacity) * sizeof(T));
      if (!p && capacity) throw std::bad_alloc();
      m_data = static_cast<T*>(p);
      m_capacity = capacity;
    }
  }
  // Inline elements into a heap block of capacity elements; the grow step is 0 afterwards.
  void MoveToHeap(std::uint32_t capacity) {
    void* p = std::malloc(std::max<std::size_t>(capacity, 1) * sizeof(T));
    if (!p) throw std::bad_alloc();
    std::memcpy(p, m_spare.elements, sizeof(T) * std::min(m_capacity, capacity));
    m_data = static_cast<T*>(p);
    m_capacity = capacity;
    m_spare.growStep = 0;
  }
  // No storage, no elements; the grow step stays.
  void ReleaseStorage() {
    const std::uint32_t step = GetGrowStep();
    FreeHeap();
    m_data = nullptr;
    m_count = m_capacity = 0;
    m_spare.growStep = step;
  }
  bool IsInline() const { return kInlineCount != 0 && static_cast<const void*>(m_data) == m_spare.elements; }
  T* Inline() { return reinterpret_cast<T*>(m_spare.elements); }
  void FreeHeap() {
    if (!IsInline()) std::free(m_data);
  }

  // The grow step while the elements are on the heap (or there are none), the elements while they
  // are inline.
  union Spare {
    std::uint32_t growStep;
    alignas(kInlineCount ? alignof(T) : 1) unsigned char elements[kInlineCount ? kInlineCount * sizeof(T) : 1];
  };

  T* m_data = nullptr;  // the heap block, or m_spare.elements while IsInline()
  std::uint32_t m_count = 0;
  std::uint32_t m_capacity = 0;
  Spare m_spare{};
};

namespace dynarray_detail {
template <typename T>
T* CopyElement(const T& e) {
  if constexpr (requires(const T& t) {
                  { t.Clone() } -> std::convertible_to<T*>;
                })
    return e.Clone();
  else
    return new T(e);
}
}  // namespace dynarray_detail

// Array of owned heap objects. Elements are deleted when removed, when the array shrinks past them,
// when it is cleared or assigned, and when it is destroyed. A slot may hold null; every operation skips it.
// Copies hold new copies of the elements (through Clone() when the element class has one).
// The storage is a value array of pointers, so both flavours grow by the same rule.
template <typename T>
class COwningArray {
public:
  COwningArray() = default;
  COwningArray(const COwningArray& other) {
    m_ptrs.SetGrowStep(other.m_ptrs.GetGrowStep());
    CopyElementsFrom(other);
  }
  COwningArray(COwningArray&& other) noexcept { Swap(other); }
  COwningArray& operator=(const COwningArray& other) {
    if (this == &other) return *this;
    SetSize(0, true);
    m_ptrs.SetGrowStep(other.m_ptrs.GetGrowStep());
    CopyElementsFrom(other);
    return *this;
  }
  COwningArray& operator=(COwningArray&& other) noexcept {
    if (this != &other) {
      COwningArray tmp(std::move(other));
      Swap(tmp);
    }
    return *this;
  }
  ~COwningArray() { DeleteAll(); }

  std::uint32_t GetCount() const { return m_ptrs.GetCount(); }
  std::uint32_t GetCapacity() const { return m_ptrs.GetCapacity(); }
  void SetGrowStep(std::uint32_t step) { m_ptrs.SetGrowStep(step); }
  void Reserve(std::uint32_t n) { m_ptrs.Reserve(n); }
  bool IsEmpty() const { return m_ptrs.IsEmpty(); }
  T** GetData() { return m_ptrs.GetData(); }
  T* const* GetData() const { return m_ptrs.GetData(); }

  T*& operator[](std::uint32_t i) { return m_ptrs[i]; }
  T* operator[](std::uint32_t i) const { return m_ptrs[i]; }
  T* GetAt(std::uint32_t i) const { return m_ptrs[i]; }

  T** begin() { return m_ptrs.begin(); }
  T** end() { return m_ptrs.end(); }
  T* const* begin() const { return m_ptrs.begin(); }
  T* const* end() const { return m_ptrs.end(); }

  // Grows with null slots, or deletes the elements past n. With clear, also deletes the elements
  // below n (the count stays n). SetSize(0, true) then FreeExtra() empties the array.
  void SetSize(std::uint32_t n, bool clear = false) {
    std::uint32_t old = m_ptrs.GetCount();
    for (std::uint32_t i = n; i < old; ++i) {
      delete m_ptrs[i];
      m_ptrs[i] = nullptr;
    }
    m_ptrs.SetSize(static_cast<std::int32_t>(n), false);
    for (std::uint32_t i = old; i < n; ++i) m_ptrs[i] = nullptr;
    if (clear) DeleteAll();
  }

  std::uint32_t Add(T* element) { return m_ptrs.Add(element); }
  void InsertAt(std::uint32_t index, T* element) { m_ptrs.InsertAt(index, element); }
  // Takes the element over from its owner; should growing fail, the element is still deleted.
  std::uint32_t Add(std::unique_ptr<T> element) {
    const std::uint32_t index = m_ptrs.Add(element.get());
    element.release();
    return index;
  }

  // Deletes the element at index and closes the gap.
  void RemoveAt(std::uint32_t index) { delete Detach(index); }

  // Takes the element out without deleting it.
  T* Detach(std::uint32_t index) {
    T* e = m_ptrs[index];
    m_ptrs.RemoveAt(index);
    return e;
  }

  // Deletes every element and nulls its slot; the count stays.
  void DeleteAll() {
    for (T*& e : m_ptrs) {
      delete e;
      e = nullptr;
    }
  }

  void Clear() {
    SetSize(0, true);
    FreeExtra();
  }

  void FreeExtra() { m_ptrs.FreeExtra(); }

  std::int32_t Find(const T* e) const {
    for (std::uint32_t i = 0; i < m_ptrs.GetCount(); ++i)
      if (m_ptrs[i] == e) return static_cast<std::int32_t>(i);
    return -1;
  }

  void Swap(COwningArray& other) noexcept { m_ptrs.Swap(other.m_ptrs); }

private:
  void CopyElementsFrom(const COwningArray& other) {
    std::uint32_t n = other.GetCount();
    if (n == 0) return;
    m_ptrs.SetSize(static_cast<std::int32_t>(n), false);
    for (std::uint32_t i = 0; i < n; ++i)
      m_ptrs[i] = other.m_ptrs[i] ? dynarray_detail::CopyElement(*other.m_ptrs[i]) : nullptr;
  }

  CDynArray<T*> m_ptrs;
};

// A two-byte record (the entries of the VMG title table, for one).
struct CBytePair {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};
inline CBytePair* CopyBytePair(const CBytePair& source) { return new CBytePair(source); }
