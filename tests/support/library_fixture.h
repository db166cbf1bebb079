// Test support: attaching the library over a fixture store, and reading
// back what it loaded.
#ifndef VOSTREL_TESTS_LIBRARY_FIXTURE_H
#define VOSTREL_TESTS_LIBRARY_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "core/types.h"
#include "platform/posix/regstore.h"

// The path of a file in tests/fixtures.
std::string FixturePath(const std::string& name);

// Attaches the library over a store parsed from a fixture file (or from
// text), as a process attach would, and detaches it at the end of the test.
class LibraryTest : public ::testing::Test {
protected:
    void TearDown() override { Detach(); }
    void AttachFile(const std::string& fixtureName);
    void AttachText(const std::string& regText);
    // The shipped configuration (config/vostrel.reg): every relation of every context.
    void AttachShippedConfiguration();
    void Detach();
    RegStore* store_ = nullptr;
};

// A request for the relation `code` in the context (cut to the request's
// eight characters), reading the input through inX and inY and writing the
// output through outX and outY.
RecountRequest MakeRecountRequest(const char* context, uint32_t code, const void* inX, const void* inY, void* outX,
                                  void* outY);

// The loaded relation table as text, one relation a line:
//   context code in-kind out-kind step step ...   (codes in hexadecimal)
std::string DumpRelations();

#endif  // VOSTREL_TESTS_LIBRARY_FIXTURE_H
