#pragma once
// What the media classes share about GStreamer. Only kit/media includes this header.
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <string>
#include <string_view>

#include "kit/foundation/Handle.h"
#include "kit/media/MediaError.h"

namespace kit::gst {

using ElementHandle = Handle<GstElement, gst_object_unref>;
using MessageHandle = Handle<GstMessage, gst_message_unref>;
using DiscovererHandle = Handle<GstDiscoverer, g_object_unref>;
using DiscovererInfoHandle = Handle<GstDiscovererInfo, g_object_unref>;
using ErrorHandle = Handle<GError, g_error_free>;

// Initialises GStreamer once for the process.
void ensureInitialized();

// The element audio goes to: "autoaudiosink", or what QUORIVISTA_AUDIO_SINK or
// setAudioSinkFactory names ("fakesink" in tests, where there is no sound device). A fakesink
// still plays in real time.
GstElement* makeAudioSink();
void setAudioSinkFactory(std::string factory);

// Like the phone's framework: the QuickTime family and HLS by file name...
bool isAcceptedExtension(std::string_view extension);
// ...and by what the demuxer finds inside (MPEG-4 and QuickTime files, MP3 and AAC streams, HLS).
bool isAcceptedContainer(GstDiscovererInfo* info, std::string* containerName);

// The errors the framework reports.
MediaError unsupportedFormatError();
MediaError damagedMediaError();
MediaError fromGError(const GError* error);
MediaError fromDiscovererResult(GstDiscovererResult result, const GError* error);

}  // namespace kit::gst
