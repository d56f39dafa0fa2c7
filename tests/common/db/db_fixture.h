#pragma once

// A real local database file in a temporary folder.

#include "store/app_database.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zerya::test {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = db::AppDatabase::open(dir.filePath("zerya.sqlite"));
        await(db->ready());
    }

    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> db;
};

} // namespace zerya::test
