/*
 * Loads GStreamer at run time, starts it and looks up by name each element a player needs, keeping
 * the answer for the process. An answer forced by a test is read first and leaves the kept one as
 * it was.
 */
#include "platform/media/media_support.h"

#include <QLibrary>

#include <mutex>

namespace zerya::media {

namespace {

std::optional<bool>& forced()
{
    static std::optional<bool> answer;
    return answer;
}

// The elements Qt's player links when it is built, and those it plays with.
constexpr const char* kPlayerElements[] = {
    "input-selector", "uridecodebin", "videoconvert", "videoscale",
    "audioconvert",   "audioresample", "volume",       "autoaudiosink",
};

bool probe()
{
    // Version 0 asks for the runtime name, libgstreamer-1.0.so.0, so no development package is
    // needed.
    QLibrary gst(QStringLiteral("gstreamer-1.0"), 0);
    if (!gst.load())
        return true;
    using InitCheck = int (*)(int*, char***, void**);
    using FactoryFind = void* (*)(const char*);
    using ObjectUnref = void (*)(void*);
    const auto initCheck = reinterpret_cast<InitCheck>(gst.resolve("gst_init_check"));
    const auto find = reinterpret_cast<FactoryFind>(gst.resolve("gst_element_factory_find"));
    const auto unref = reinterpret_cast<ObjectUnref>(gst.resolve("gst_object_unref"));
    // The checking form of GStreamer's start reports failure by its return value, where gst_init
    // would end the process.
    if (!initCheck || !find || !unref || !initCheck(nullptr, nullptr, nullptr))
        return false;
    for (const char* name : kPlayerElements) {
        void* factory = find(name);
        if (!factory)
            return false;
        // The lookup returned a reference of its own, which has to be given back.
        unref(factory);
    }
    return true;
}

} // namespace

bool canPlayMedia()
{
    if (forced())
        return *forced();
    static std::once_flag once;
    static bool answer = true;
    std::call_once(once, [] { answer = probe(); });
    return answer;
}

void setCanPlayMediaForTests(std::optional<bool> answer)
{
    forced() = answer;
}

} // namespace zerya::media
