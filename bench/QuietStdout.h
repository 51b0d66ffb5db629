#pragma once
// Sends standard output to /dev/null while the object lives: libdvdread tells stdout about the
// missing CSS library at every open, which would bury a measurement's figures.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class CQuietStdout {
public:
  CQuietStdout() {
    std::fflush(stdout);
    m_out = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, 1);
      ::close(null);
    }
  }
  ~CQuietStdout() {
    std::fflush(stdout);
    if (m_out >= 0) {
      ::dup2(m_out, 1);
      ::close(m_out);
    }
  }
  CQuietStdout(const CQuietStdout&) = delete;
  CQuietStdout& operator=(const CQuietStdout&) = delete;

private:
  int m_out = -1;
};
