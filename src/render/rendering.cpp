#include "render/rendering.h"

Rendering RenderModel(Model& M, const RenderSettings& S, const AnimationOutput& Streamed) {
  Rendering Out;
  Encoded Picture;
  if (S.Kind == PictureKind::Thumbnail) {
    Thumbnail Made = DrawThumbnail(M, S);
    Out.InputProblem = std::move(Made.From.InputProblem);
    Out.DrawnFrom = Made.From.DrawnFrom;
    if (Out.InputProblem.empty()) Picture = ThumbnailPng(Made.Greys, S.ThumbnailSize);
  } else {
    Animation Frames;
    if (S.Kind == PictureKind::Animation) StartAnimation(Frames, S.Scale, Streamed.Sink);
    Drawn From = DrawPasses(M, S, [&](PageView Page, const Palette& Colours) {
      if (S.Kind == PictureKind::Png) {
        Picture = IndexedPng(Page, Colours, S.Scale);
        return true;
      }
      AddPicture(Frames, Page, Colours);
      if (Streamed.Progress && Frames.Problem.empty())
        Streamed.Progress(Frames.Pictures, int64_t{S.Frames} + 1);
      return Frames.Problem.empty();
    });
    if (S.Kind == PictureKind::Animation) Picture = FinishAnimation(Frames);
    Out.InputProblem = std::move(From.InputProblem);
    Out.DrawnFrom = From.DrawnFrom;
  }
  if (Out.InputProblem.empty()) {
    Out.Bytes = std::move(Picture.Bytes);
    Out.PictureProblem = std::move(Picture.Problem);
  }
  return Out;
}
