// Model files in the later layout: reading them from their bytes, and writing them in the viewer's
// layout. The reader checks what the viewer needs and the converter must be sure of; each problem
// names what is wrong and the byte offset where it lies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/records.h"

struct LayoutProblem {
  std::string What;  // what is wrong, its offset included
  uint64_t Offset = 0;
};

struct LaterFrame {
  size_t Offset = 0;   // of its min; then max, name and vertices
  int32_t Entry = 0;   // the frame entry that holds it
  int32_t Place = -1;  // its place in a group, or -1 for a single frame
};

// Where the parts of a later-layout file lie; the bytes stay in the file's buffer.
struct LaterModel {
  ModelHeader Header;
  std::vector<size_t> Pictures;      // the offset of each texture's first picture
  size_t TextureVerticesOffset = 0;  // then the triangles, right after them
  std::vector<LaterFrame> Frames;    // every single frame, in file order
  int32_t Groups = 0;                // frame entries that are groups
  size_t End = 0;                    // where the last frame ends: bytes after it are not read
  uint64_t ViewerSize = 0;           // the size of the file in the viewer's layout
};

// Limit of a file in the viewer's layout: its positions are 32-bit.
constexpr uint64_t MaxViewerSize = (uint64_t{1} << 31) - 1;

struct LaterReading {
  LaterModel Model;
  std::optional<LayoutProblem> Problem;  // set when the file cannot be converted
  // Whether the bytes have the later layout's structure: the whole header, no count below zero,
  // every block within the file, every group count from 1 to what the bytes after it can hold. A
  // file that has it may still be refused for what it holds (a triangle naming a vertex that is
  // not there, say).
  bool Structured = true;
};

// Whether the bytes at the start of a file say the later layout in their Version field; false
// for bytes too few to hold it.
[[nodiscard]] bool SaysLaterLayout(std::span<const uint8_t> Start);

// Reads a later-layout file from all of its bytes.
[[nodiscard]] LaterReading ReadLaterLayout(std::span<const uint8_t> File);

// The file in the viewer's layout: the header with Version ViewerLayoutVersion and NumFrames the
// number of single frames, each texture's first picture, the texture vertices and triangles as
// they are, and every single frame in file order.
[[nodiscard]] Bytes ViewerLayoutOf(const LaterModel& M, std::span<const uint8_t> File);

// What every program that shows a model does with a file, one rule for all of them. Bytes that
// cannot be the later layout's structure (its Version other than 6, shorter than its header, a
// count below zero, a block reaching past the end, a group count below 1 or too large for the
// bytes after it) go to the viewer's reader as they are; with that structure, a file that the
// converter refuses for anything it holds is not shown, and one it takes is shown as its
// conversion.
enum class LayoutChoice { AsItIs, Refused, Converted };
struct ChosenLayout {
  LayoutChoice Choice = LayoutChoice::AsItIs;
  std::string Refusal;  // Refused: the converter's reason, as its line gives it after the name
  LaterModel Model;     // Converted: the parts of the file, for ViewerLayoutOf
};
[[nodiscard]] ChosenLayout ChooseLayout(std::span<const uint8_t> File);

// The converter's line for the file it refuses for Reason: "wirepose-convert: FILE: Reason",
// the file named as the companions' lines name it ("-" is standard input).
[[nodiscard]] std::string ConverterRefusal(const std::string& File, const std::string& Reason);

// A frame's name: its bytes up to the first zero, at most 16.
[[nodiscard]] std::span<const uint8_t> FrameName(const LaterFrame& F,
                                                 std::span<const uint8_t> File);
