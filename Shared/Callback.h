#pragma once
// A function-plus-object callback: the model's change listener and the preview player's events.
// Invoke returns a signed 64-bit result; callers that need none ignore it.
#include <cstdint>
#include <utility>

template <typename Arg>
class CCallback {
public:
  virtual ~CCallback() = default;
  virtual std::int64_t Invoke(Arg arg) = 0;
};

template <typename Arg, typename Object>
class CMemberCallback : public CCallback<Arg> {
public:
  using Method = std::int64_t (Object::*)(Arg);
  CMemberCallback(Object* object, Method method) : m_object(object), m_method(method) {}
  std::int64_t Invoke(Arg arg) override { return (m_object->*m_method)(std::forward<Arg>(arg)); }

private:
  Object* m_object;
  Method m_method;
};
