#pragma once
// What a test changes in the program's services, for its own scope only.
#include <utility>

#include "DvdGui/common/AppServices.h"

namespace testsupport {

// Services of the test's own, installed while the object exists: a copy of the ones in use (their
// options and answerers), changed through -> without touching those.
class OwnServices {
public:
  OwnServices() : m_services(AppServices()), m_scope(m_services) {}
  CAppServices* operator->() { return &m_services; }
  CAppServices& Get() { return m_services; }

private:
  CAppServices m_services;
  CAppServices::CScope m_scope;
};

// One member of the services in use (the application's, or those the test installed) set for the
// object's lifetime; the value before comes back after. Set before an application is made, the
// application's services start with it.
template <typename T>
class ServiceValue {
public:
  ServiceValue(T CAppServices::* member, T value) : m_services(AppServices()), m_member(member) {
    m_previous = std::exchange(m_services.*member, std::move(value));
  }
  ~ServiceValue() { m_services.*m_member = std::move(m_previous); }
  ServiceValue(const ServiceValue&) = delete;
  ServiceValue& operator=(const ServiceValue&) = delete;

private:
  CAppServices& m_services;
  T CAppServices::* m_member;
  T m_previous;
};

// One option of the services in use, the same way.
template <typename T>
class OptionValue {
public:
  OptionValue(T COptionValues::* member, T value) : m_services(AppServices()), m_member(member) {
    m_previous = std::exchange(m_services.options.*member, std::move(value));
  }
  ~OptionValue() { m_services.options.*m_member = std::move(m_previous); }
  OptionValue(const OptionValue&) = delete;
  OptionValue& operator=(const OptionValue&) = delete;

private:
  CAppServices& m_services;
  T COptionValues::* m_member;
  T m_previous;
};

}  // namespace testsupport
