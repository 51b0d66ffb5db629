#pragma once
// A function-plus-object callback: the model's change listener and the preview player's events.
#include <utility>

template <typename Arg>
class CCallback {
public:
  virtual ~CCallback() = default;
  virtual void Invoke(Arg arg) = 0;
};

template <typename Arg, typename Object>
class CMemberCallback : public CCallback<Arg> {
public:
  using Method = void (Object::*)(Arg);
  CMemberCallback(Object* object, Method method) : m_object(object), m_method(method) {}
  void Invoke(Arg arg) override { (m_object->*m_method)(std::forward<Arg>(arg)); }

private:
  Object* m_object;
  Method m_method;
};
