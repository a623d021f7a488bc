// The gallery's worker: one instance of the program, which runs no viewer, draws each model's
// thumbnail as the desktop's thumbnailer draws it, one model at a time, off the page's thread.
// The page sends the compiled program once, then a model's bytes at a time; the answer is the
// thumbnail's RGBA pixels or, for a model that gets none, the reason.
"use strict";

importScripts("wirepose-web.js");

let Compiled = null;  // the program, as the page compiled it
let Made = null;      // the instance, made at the first model and kept
// The model's file in the instance's own files: one name for every model, so that no name of
// the page's reaches the program.
const Path = "/model.mdl";

// The instance, or a rejection where it cannot be made (the model's answer then says why).
function Instance() {
  if (!Made) {
    Made = new Promise((Resolve, Reject) => {
      createWireposeRun({
        noInitialRun: true,
        wirepose: { takeBreak: () => false },  // the keys' check for Ctrl+Break: never asked here
        print: () => {},
        printErr: () => {},
        instantiateWasm: (Imports, Receive) => {
          WebAssembly.instantiate(Compiled, Imports).then((Instance) => Receive(Instance), Reject);
          return {};
        },
      }).then(Resolve, Reject);
    });
  }
  return Made;
}

function Draw(Program, Bytes, Size) {
  Program.FS.writeFile(Path, new Uint8Array(Bytes));
  const Length = Program.lengthBytesUTF8(Path) + 1;
  const Name = Program._malloc(Length);
  try {
    Program.stringToUTF8(Path, Name, Length);
    const Pixels = Program._WebThumbnail(Name, Size);
    if (Pixels === 0) return { Problem: Program.UTF8ToString(Program._WebThumbnailProblem()) };
    const Height = Program._WebThumbnailHeight(Size);
    const End = Pixels + Size * Height * 4;
    return { Width: Size, Height, Pixels: Program.HEAPU8.slice(Pixels, End).buffer };
  } finally {
    Program._free(Name);
    Program.FS.unlink(Path);
  }
}

onmessage = async (Event) => {
  const Asked = Event.data;
  if (Asked.Compiled) {
    Compiled = Asked.Compiled;
    return;
  }
  let Answer;
  try {
    Answer = Draw(await Instance(), Asked.Bytes, Asked.Size);
  } catch (Error) {
    // The instance stopped (out of memory, or a stop it cannot take): the next model gets a new
    // one, and this one says so.
    Made = null;
    Answer = { Problem: "cannot be drawn here: " + (Error && Error.message || Error) };
  }
  Answer.Id = Asked.Id;
  postMessage(Answer, Answer.Pixels ? [Answer.Pixels] : []);
};
