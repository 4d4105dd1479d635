// Reads a screenshot of the greeting's window (binary PPM) and says where the ReadMe panel
// stands, for end-to-end runs whose ReadMe.txt has line i made of i spaces and a few
// double vertical bars. Prints "size=WxH first=I top=Y", or "first=none" for an empty panel.
#include <cstdio>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool white(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return p[0] >= 240 && p[1] >= 240 && p[2] >= 240;
    }
};

// One number of the header, skipping white space and comment lines.
int header_number(std::FILE* file) {
    int c = std::fgetc(file);
    for (;;) {
        if (c == '#') {
            while (c != '\n' && c != EOF) c = std::fgetc(file);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            c = std::fgetc(file);
        } else {
            break;
        }
    }
    int value = -1;
    while (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
        c = std::fgetc(file);
    }
    return value;  // the one white-space byte after the number is consumed
}

bool read_ppm(const char* path, Image& image) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    bool ok = std::fgetc(file) == 'P' && std::fgetc(file) == '6';
    if (ok) {
        image.width = header_number(file);
        image.height = header_number(file);
        ok = image.width > 0 && image.height > 0 && header_number(file) == 255;
    }
    if (ok) {
        image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
        const size_t got = std::fread(image.rgb.data(), 1, image.rgb.size(), file);
        std::fclose(file);
        return got == image.rgb.size();
    }
    std::fclose(file);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Image image;
    if (argc != 2 || !read_ppm(argv[1], image) || image.width < 400 || image.height < 530) {
        std::fprintf(stderr, "usage: panel_probe SCREENSHOT.ppm (640x570 window)\n");
        return 2;
    }
    std::printf("size=%dx%d ", image.width, image.height);
    // Only the panel's text is pure white between the two arrow bars; snow is at most grey 199.
    const int left = 20, right = 400;
    int top = -1;
    for (int y = 246; y < 530 && top < 0; ++y) {
        int lit = 0;
        for (int x = left; x < right; ++x) lit += image.white(x, y);
        if (lit >= 2) top = y;
    }
    if (top < 0) {
        std::printf("first=none\n");
        return 0;
    }
    int leftmost = right;
    for (int y = top; y < top + 6 && y < 530; ++y) {
        for (int x = left; x < leftmost; ++x) {
            if (image.white(x, y)) leftmost = x;
        }
    }
    std::printf("first=%d top=%d\n", (leftmost - left) / 8, top);
    return 0;
}
