// Precompiled for the test suites: the library's header, GoogleTest and the
// fixtures nearly every suite includes.
#pragma once

#include "app/pch.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"
