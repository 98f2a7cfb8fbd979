// Compares two folders of PNG pictures (contact sheets from effects_frames) pixel by pixel:
//   effects_compare BEFORE AFTER [TOLERANCE]
// For every picture in BEFORE it prints, where the two differ, the largest difference of one
// channel, where it lies and how many pixels differ. Exits 1 when a picture is missing, has
// another size or differs by more than TOLERANCE (default 1) in some channel.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One comparison's result: nLargest is the biggest difference in one 8-bit channel (0 to 255), nX
// and nY are the first pixel in row order where it was found, and nPixels counts the pixels that
// differ.
struct CDifference {
    int nLargest = 0;
    int nX = 0, nY = 0;
    long nPixels = 0;
};

// Compares two ARGB32 surfaces of one size.
CDifference Compare(cairo_surface_t* a, cairo_surface_t* b) {
    CDifference d;
    // Width and height come from a alone, so the caller must already have checked that b has the
    // same size. Strides are read per surface because each may pad its rows.
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    for (int y = 0; y < h; ++y) {
        const uint32_t* ra = reinterpret_cast<const uint32_t*>(pa + static_cast<size_t>(y) * sa);
        const uint32_t* rb = reinterpret_cast<const uint32_t*>(pb + static_cast<size_t>(y) * sb);
        for (int x = 0; x < w; ++x) {
            // Equal pixels are skipped whole. A differing pixel counts once in nPixels, however
            // many of its channels differ.
            if (ra[x] == rb[x]) continue;
            ++d.nPixels;
            // Shifts 0, 8, 16 and 24 take the four bytes of the pixel, alpha included. For
            // 0xFF102030 against 0xFF102533 the differences are 3, 5, 0 and 0, so nLargest becomes
            // 5. The strict comparison below keeps the first position that reaches it.
            for (int shift = 0; shift < 32; shift += 8) {
                const int diff = std::abs(static_cast<int>((ra[x] >> shift) & 0xFFu) -
                                          static_cast<int>((rb[x] >> shift) & 0xFFu));
                if (diff > d.nLargest) {
                    d.nLargest = diff;
                    d.nX = x;
                    d.nY = y;
                }
            }
        }
    }
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: effects_compare BEFORE AFTER [TOLERANCE]\n");
        return 2;
    }
    const std::filesystem::path before = argv[1], after = argv[2];
    // A TOLERANCE that is not a number reads as 0, so any difference fails.
    const int tolerance = argc > 3 ? std::atoi(argv[3]) : 1;
    std::vector<std::filesystem::path> names;
    // Only pictures found in BEFORE are listed, so a picture that exists only in AFTER goes
    // unchecked.
    for (const auto& entry : std::filesystem::directory_iterator(before)) {
        if (entry.path().extension() == ".png") names.push_back(entry.path().filename());
    }
    // Sorting makes the report come out in name order, whatever order the folder yields.
    std::sort(names.begin(), names.end());
    int failures = 0, differing = 0, largest = 0;
    for (const auto& name : names) {
        cairo_surface_t* a = cairo_image_surface_create_from_png((before / name).string().c_str());
        cairo_surface_t* b = cairo_image_surface_create_from_png((after / name).string().c_str());
        // cairo returns an error surface, not null, for a missing or unreadable file, so the
        // status is tested here and both surfaces are still destroyed below.
        const bool bLoaded = cairo_surface_status(a) == CAIRO_STATUS_SUCCESS &&
                             cairo_surface_status(b) == CAIRO_STATUS_SUCCESS;
        if (!bLoaded || cairo_image_surface_get_width(a) != cairo_image_surface_get_width(b) ||
            cairo_image_surface_get_height(a) != cairo_image_surface_get_height(b)) {
            std::printf("%-40s missing, unreadable or of another size\n", name.string().c_str());
            ++failures;
        } else {
            const CDifference d = Compare(a, b);
            if (d.nPixels > 0) {
                ++differing;
                largest = std::max(largest, d.nLargest);
                std::printf("%-40s largest channel difference %3d at (%d, %d), %ld pixels differ\n",
                            name.string().c_str(), d.nLargest, d.nX, d.nY, d.nPixels);
                // A picture within the tolerance is still printed and counted as differing, but it
                // does not fail the run.
                if (d.nLargest > tolerance) ++failures;
            }
        }
        cairo_surface_destroy(a);
        cairo_surface_destroy(b);
    }
    std::printf("%zu pictures compared, %d differ, largest channel difference %d (tolerance %d)%s\n",
                names.size(), differing, largest, tolerance, failures == 0 ? "" : ": FAILED");
    return failures == 0 ? 0 : 1;
}
