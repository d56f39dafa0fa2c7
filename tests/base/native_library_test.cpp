/*
 * Checks the lookup of functions in shared libraries loaded by name at run time, using the
 * installed zbar as the real example. A missing library or function must give a null pointer and a
 * single log line.
 */
#include "base/native_library.h"

#include "tests/fixtures/log_capture.h"

#include <gtest/gtest.h>

#include <zbar.h>

using namespace zerya;

TEST(NativeLibrary, FindsTheFunctionsOfAnInstalledLibraryAndTellsOnceWhatIsMissing)
{
    struct Case {
        const char* name;
        QString soname;
        const char* symbol;
        bool found;
    };
    const Case cases[] = {
        {"installed library", QStringLiteral("libzbar.so.0"), "zbar_image_create", true},
        {"function it lacks", QStringLiteral("libzbar.so.0"), "zbar_nothing_of_that_name", false},
        {"library not installed", QStringLiteral("libzerya-absente.so.3"), "anything", false},
        {"another ABI version, never the one installed", QStringLiteral("libzbar.so.99"), "zbar_image_create", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // A new library and a new log capture for each row, so the line count concerns that row
        // alone.
        NativeLibrary library(c.soname);
        EXPECT_EQ(library.function<void()>(c.symbol) != nullptr, c.found);
        // Asked a second time on purpose: the answer must be the same and the log must not grow.
        EXPECT_EQ(library.function<void()>(c.symbol) != nullptr, c.found);
        EXPECT_EQ(log.linesWith(QStringLiteral("[DEMARRAGE] bibliothèque ")).size(), c.found ? 0 : 1)
            << "told once, however often asked";
    }

    // What it hands out is the library's own function.
    NativeLibrary zbarLibrary(QStringLiteral("libzbar.so.0"));
    // decltype gives a pointer to the function, while function<> takes the function type itself,
    // hence remove_pointer.
    auto* create = zbarLibrary.function<std::remove_pointer_t<decltype(&zbar::zbar_image_create)>>("zbar_image_create");
    auto* destroy = zbarLibrary.function<std::remove_pointer_t<decltype(&zbar::zbar_image_destroy)>>("zbar_image_destroy");
    ASSERT_TRUE(create && destroy);
    zbar::zbar_image_t* image = create();
    ASSERT_NE(image, nullptr);
    // The image is released by the same library that created it.
    destroy(image);
}
