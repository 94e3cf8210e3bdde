// orvane-generate-data: makes the impulse responses that the module embeds.

#include "tools/base_file.h"
#include "tools/head.h"
#include "tools/rooms.h"
#include "tools/speakers.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace OrvaneTools {
namespace {

using std::filesystem::path;

bool WritePacked(const path& file, std::span<const std::byte> content)
{
    uLongf size = compressBound(content.size());
    std::vector<char> packed(size);
    // On entry `size` is the room in the buffer, on return the packed length, so the write must
    // come after the call. The flush brings out errors such as a full disk while the result can
    // still report them.
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
                 content.size()) == Z_OK &&
        std::ofstream(file, std::ios::binary).write(packed.data(), static_cast<std::streamsize>(size)).flush())
        return true;

    std::cerr << "Cannot write " << file << '\n';
    return false;
}

bool WriteBases(const char* sofaPath, const path& folder)
{
    const std::optional<Ring> head = LoadHead(sofaPath);
    if (!head) {
        std::cerr << "Cannot read a horizontal ring of " << kRingPoints << " responses from " << sofaPath << '\n';
        return false;
    }
    // The angles must be multiples of the ring's 5 degrees, as the division to a point truncates:
    // 30 gives point 6, and so would 32. The first failure ends the chain and leaves earlier files
    // in place.
    return WritePacked(folder / "base_0.zlib", MakeBaseFile(*head, u"Headphones")) &&
           WritePacked(folder / "base_1.zlib", MakeBaseFile(CancelCrosstalk(*head, 30), u"Speakers")) &&
           WritePacked(folder / "base_2.zlib", MakeBaseFile(CancelCrosstalk(*head, 10), u"Close speakers"));
}

bool WriteRooms(const path& folder)
{
    for (std::size_t id = 0; id < OrvaneClients::kEmbeddedRoomTaps.size(); ++id) {
        const auto [left, right] = SynthesiseRoom(id);
        const std::string name = "room_" + std::to_string(id);
        // Bare floats without a header, so a reader has to know the number of taps beforehand.
        if (!WritePacked(folder / (name + "_left.zlib"), std::as_bytes(std::span(left))) ||
            !WritePacked(folder / (name + "_right.zlib"), std::as_bytes(std::span(right))))
            return false;
    }
    return true;
}

} // namespace
} // namespace OrvaneTools

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "Usage: orvane-generate-data <MIT_KEMAR_normal_pinna.sofa> <output folder>\n";
        return 2;
    }
    // Rooms are made only once the bases are written. The folder must already exist, since opening
    // a file does not create it.
    return OrvaneTools::WriteBases(argv[1], argv[2]) && OrvaneTools::WriteRooms(argv[2]) ? 0 : 1;
}
