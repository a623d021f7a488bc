// Drawing one frame: turn, project, draw the edges on the hidden page, show it, swap pages.
#pragma once

#include <array>
#include <cstdint>

#include "model/model_file.h"
#include "view3d/view_state.h"

// Turns the three basis rows once by the spin rates, as each drawn frame does.
void TurnView(View& State);

// Draws page DrawPage in colour DrawPage + 1 (black while drawn, grey (49, 49, 49) once done),
// shows it and makes the other page the drawing page. An edge that names a vertex outside
// 0 .. NumVertices - 1 is left out. An edge that Repeats marks as drawn before sets only the
// pixels that the earlier one did not. Counts above MaxEntries are taken as MaxEntries.
void DrawFrame(View& State, const std::array<FrameVertex, MaxEntries>& Vertices,
               const std::array<Triangle, MaxEntries>& Triangles, const EdgeRepeats& Repeats,
               int32_t NumVertices, int32_t NumTriangles);

// DrawFrame on the model's current frame, its triangles and its counts.
void DrawModelFrame(View& State, const Model& M);
