#pragma once
// Only kit/media includes this header.
#include <gst/gst.h>

#include <memory>
#include <mutex>

#include "kit/media/PlayerLayer.h"

namespace kit::gst {

// The end of a player's video path: crops, scales and converts each picture in the pipeline,
// in one pass, to what its layer shows (cairo's ARGB32 layout, square pixels): fitted whole with
// black bars, filling the bounds and cropped, or stretched, at the bounds' size; without bounds
// at the video's own size. The crop follows the video's size and pixel shape as the decoder
// delivers them; a change of target takes effect from the next picture.
class PictureScaler : public std::enable_shared_from_this<PictureScaler> {
public:
    static std::shared_ptr<PictureScaler> make();
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // The bin that takes the decoded pictures; its last element is `sink`, which the bin owns.
    GstElement* bin() const { return element; }
    void setSink(GstElement* sink);

    // Any thread.
    void setTarget(PlayerLayer::VideoGravity gravity, int width, int height);

    // The crop (left, top, right, bottom, in source pixels) that makes a picture of that size and
    // pixel shape fill a target of that aspect: the largest centred part with the target's shape.
    struct Crop {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Crop&) const = default;
    };
    static Crop fillCrop(int width, int height, int parN, int parD, int targetWidth, int targetHeight);

    // Where the picture lies in a frame of that size made now: inside the black bars of a fitted
    // picture, with a pixel to spare on each side; the whole frame otherwise.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Area pictureIn(int frameWidth, int frameHeight);

private:
    PictureScaler() = default;
    static GstPadProbeReturn onCaps(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    void apply();  // with `m` held

    GstElement* element = nullptr;
    GstElement* crop = nullptr;
    GstElement* scale = nullptr;
    GstElement* size = nullptr;

    std::mutex m;
    PlayerLayer::VideoGravity gravity = PlayerLayer::VideoGravity::ResizeAspect;
    int targetWidth = 0, targetHeight = 0;
    int inWidth = 0, inHeight = 0, parN = 1, parD = 1;
    Crop applied;
    GstCaps* appliedCaps = nullptr;
    bool appliedBorders = true;
};

}  // namespace kit::gst
