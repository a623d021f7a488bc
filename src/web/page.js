// The page around the viewer: it gives each run a new instance of the program, its model file,
// the keys, ENTER and the display's refreshes, and shows its console and its canvas. Each run's
// waits are promises that the page settles; a run that ends, or is left for another, is dropped
// with its instance: nothing of the page holds it any more.
"use strict";

(() => {
  const Root = document.documentElement;
  const Canvas = document.getElementById("screen");
  const Panel = document.getElementById("console");
  const Link = document.getElementById("link");
  const Status = document.getElementById("status");
  const Picker = document.getElementById("open");
  const EnterButton = document.getElementById("enter");
  const Params = new URLSearchParams(location.search);
  // The page reads its canvas back often (tests, screenshots) and copies boxes into it at every
  // pass: a canvas kept in memory does both far faster where no GPU draws it.
  const ContextOptions = { alpha: false, willReadFrequently: true };
  const Drawing = Canvas.getContext("2d", ContextOptions);

  // The most a model file may be here: the run's memory holds it with the program.
  const LargestFile = 1 << 30;
  // The run's own folder, where its model file is stored: no name of a file collides there.
  const RunFolder = "/model";
  // A replay yields to the browser at least this often, in milliseconds.
  const ReplaySlice = 40;

  // scale=1|2 fixes the canvas at 640·s x 350·s pixels; without it the canvas holds the page's
  // own pixels and the window shows them enlarged.
  const FixedScale = ["1", "2"].includes(Params.get("scale")) ? Number(Params.get("scale")) : null;
  const Scale = FixedScale || 1;
  Canvas.width = 640 * Scale;
  Canvas.height = 350 * Scale;
  Drawing.imageSmoothingEnabled = false;  // each page pixel a square of Scale x Scale
  Drawing.fillStyle = "#000";
  Drawing.fillRect(0, 0, Canvas.width, Canvas.height);
  // At scale 2, the page's pixels at their own size, which the canvas shows widened.
  const PageCanvas = Scale === 1 ? null : document.createElement("canvas");
  const PageDrawing = PageCanvas && PageCanvas.getContext("2d", ContextOptions);
  if (PageCanvas) [PageCanvas.width, PageCanvas.height] = [640, 350];

  // keys=K with frames=N: the picture after those keys and that many frames, held; view=V starts
  // them from that view (with neither, the picture of the view itself). Past ENTER by itself,
  // replayed without waiting for the display.
  const LinkedView = Params.get("view");
  const Replay = LinkedView !== null || Params.has("frames")
    ? { Keys: Params.get("keys") || "",
        Frames: Math.max(0, parseInt(Params.get("frames"), 10) || 0) }
    : null;

  let Compiled = null;  // the program, compiled once for every run
  let Current = null;   // the run the page shows
  const Never = () => new Promise(() => {});

  function SetState(State) { Root.dataset.state = State; }

  // The picture's size: the largest whole number of device pixels per page pixel with which
  // the picture and the panel fit the window, beside each other or the panel under the picture;
  // never fewer than one.
  function Layout() {
    const [Pad, Gap, SideWidth, Below] = [12, 12, 260, 190];
    const Width = document.documentElement.clientWidth;
    const Height = window.innerHeight;
    const Ratio = window.devicePixelRatio || 1;
    const Widest = Math.max(1, Math.floor((Width - 2 * Pad) * Ratio / 640));
    const Fits = (K, Beside) => {
      const [W, H] = [640 * K / Ratio, 350 * K / Ratio];
      return Beside ? W + Gap + SideWidth + 2 * Pad <= Width && H + 2 * Pad <= Height
        : W + 2 * Pad <= Width && H + 2 * Pad + Below <= Height;
    };
    let K = Widest;
    while (K > 1 && !Fits(K, true) && !Fits(K, false)) --K;
    // Where nothing fits, the widest picture the window takes, and the panel under it but for a
    // window wide enough to hold both.
    const Beside = Fits(K, true) ||
      (!Fits(K, false) && 640 * K / Ratio + Gap + SideWidth + 2 * Pad <= Width);
    Root.dataset.layout = Beside ? "beside" : "stacked";
    Canvas.style.width = 640 * K / Ratio + "px";
    Canvas.style.height = 350 * K / Ratio + "px";
  }
  Layout();
  window.addEventListener("resize", Layout);

  function Program() {
    if (!Compiled) {
      Compiled = fetch("wirepose-web.wasm").then((Response) => {
        if (!Response.ok) throw new Error("the program cannot be fetched: " + Response.status);
        return Response.arrayBuffer();
      }).then((Bytes) => WebAssembly.compile(Bytes));
      Compiled.catch(() => { Compiled = null; });
    }
    return Compiled;
  }

  // The status line's words for how a run ended.
  function Ending(Run, Code) {
    switch (Code) {
      case 0: return "The run ended with exit code 0 (ESC). Open another model to view it.";
      case 1: return "The converter refuses this file for what it holds (its line is above).";
      case 2: return Run.Why || Run.Name + " cannot be opened.";
      case 3: return Run.Name + ": the model is invalid: " + Run.Invalid;
      case 100: return (Run.View !== null && Root.dataset.passes === "0"
        ? "The file lacks the frame of the link's view"
        : "The file lacks the frame that Space or \\ reached") +
        ": the viewer stopped there (exit code 100).";
      case 255: return "The run was broken off (exit code 255).";
      default: return "The run stopped with runtime error " + Code + ".";
    }
  }

  // One run of the viewer on one file.
  class Run {
    constructor(Name, Source, Why) {
      this.Name = Name;
      this.Source = Source;  // the model's URL as given, or null for a file picked or dropped
      this.Why = Why;        // why the model could not be fetched, or null
      this.Text = "";
      this.Waits = 0;        // paced pictures so far
      this.Break = false;
      this.Wake = null;      // settles the wait for ENTER, for input or for a picture
      // A linked view is that of the model the link names; keys and frames replay for any file.
      this.View = LinkedView !== null && Source !== null ? LinkedView : null;
      this.Replaying = LinkedView !== null ? this.View !== null : Replay !== null;
      this.Held = false;
      this.Ended = false;
      this.Program = null;
      this.Yielded = 0;      // when a replay last gave the browser its turn, showing a picture
      this.RestShown = false;  // a replay's loop rested, and shows its next picture
      this.NextView = null;  // the view of the picture the current wait is to show
      this.Resumed = undefined;  // when the pass being drawn began, shown live
      this.Measured = 0;
    }

    Live() { return Current === this && !this.Ended; }

    Hooks() {
      return {
        console: (Text) => {
          if (Current !== this) return;
          this.Text += Text;
          Panel.textContent = this.Text.replace(/\r\n/g, "\n");
          Panel.scrollTop = Panel.scrollHeight;
        },
        waitForEnter: () => {
          if (!this.Live()) return Never();
          if (this.Replaying) return Promise.resolve();
          SetState("report");
          return new Promise((Resolve) => { this.Wake = Resolve; });
        },
        waitForInput: () => {
          if (!this.Live()) return Never();
          // A replay's loop rests on a picture it did not show: the pass that follows at once
          // shows it, drawing the same again, and the loop rests there, held.
          if (this.Replaying && !this.RestShown) {
            this.RestShown = true;
            return Promise.resolve();
          }
          if (this.Replaying) this.Hold();
          return new Promise((Resolve) => { this.Wake = Resolve; });
        },
        picture: () => this.Picture(),
        waitForFrame: () => this.Frame(),
        takeBreak: () => {
          const Asked = this.Break;
          this.Break = false;
          return Asked;
        },
        ended: (Code) => this.End(Code),
        openWindow: (Title) => {
          if (!this.Live()) return;
          document.title = Title;
          SetState(this.Replaying ? "replaying" : "running");
        },
        draw: (Pixels, Width, Height, Rects, Count) => {
          if (Current !== this) return;
          if (Count > 0) {
            // One box around them all: the pixels between them are as the canvas shows them,
            // and one copy costs far less than a copy for each box.
            const Boxes = new Int32Array(this.Program.HEAPU8.buffer, Rects, Count * 4);
            let [Left, Top, Right, Bottom] = [Width, Height, 0, 0];
            for (let I = 0; I < Count; ++I) {
              Left = Math.min(Left, Boxes[4 * I]);
              Top = Math.min(Top, Boxes[4 * I + 1]);
              Right = Math.max(Right, Boxes[4 * I] + Boxes[4 * I + 2]);
              Bottom = Math.max(Bottom, Boxes[4 * I + 1] + Boxes[4 * I + 3]);
            }
            this.Paint(Pixels, Left, Top, Right - Left, Bottom - Top);
          }
        },
      };
    }

    // Copies a box of the picture the program keeps (its RGBA bytes at Pixels) into the canvas.
    Paint(Pixels, Left, Top, W, H) {
      const Heap = this.Program.HEAPU8;
      const Image = new ImageData(new Uint8ClampedArray(Heap.buffer, Pixels, 640 * 350 * 4),
                                  640, 350);
      if (!PageDrawing) {
        Drawing.putImageData(Image, 0, 0, Left, Top, W, H);
        return;
      }
      PageDrawing.putImageData(Image, 0, 0, Left, Top, W, H);
      Drawing.drawImage(PageCanvas, Left, Top, W, H, Left * Scale, Top * Scale, W * Scale,
                        H * Scale);
    }

    // The text of the view that the pass being drawn started from: the view of its picture.
    PassView() { return this.Program.UTF8ToString(this.Program._WebPassView()); }

    // A paced picture, counted: the driver shows page 1 once before its main loop, then each pass
    // shows its frame. True when the run is to wait for the display and show the picture; a
    // replay goes on at once without it, but for its own turns and the picture asked for.
    Picture() {
      if (!this.Live()) return true;
      // The time the run took for its pass, from the last picture's wait to this one; the
      // page keeps the last thousand or fewer.
      if (this.Resumed !== undefined) {
        if (++this.Measured % 1000 === 0) performance.clearMeasures("wirepose-pass");
        performance.measure("wirepose-pass", { start: this.Resumed });
      }
      const Pass = this.Waits++;
      if (this.Replaying) {
        const Keys = Replay.Keys;
        if (Pass >= 1 && Pass <= Keys.length) this.Program._WebTypedKey(Keys.charCodeAt(Pass - 1));
        // The picture asked for: that of the pass after the keys', and the frames.
        const Asked = Keys.length + Replay.Frames + 1;
        if (Pass !== Asked && Pass !== Asked + 1 && !this.RestShown) {
          if (performance.now() - this.Yielded < ReplaySlice) return false;
          Status.textContent = "Replaying the link: pass " + Pass + " of " + Asked +
            " (a key or a click goes on live from here).";
        }
      }
      if (Pass >= 1 && this.Source !== null) this.NextView = this.PassView();  // for the link
      if (this.Replaying && Pass === Replay.Keys.length + Replay.Frames + 2) this.Hold();
      return true;
    }

    // The wait of a paced picture: the display's next refresh, or a replay's turn of the
    // browser, or a held picture's release.
    Frame() {
      if (!this.Live()) return Never();
      const Pass = this.Waits - 1;
      return new Promise((Resolve) => {
        this.Wake = () => {
          this.Wake = null;
          if (this.Replaying) {
            this.Yielded = performance.now();
            this.Shown(Pass, this.NextView);
            Resolve();
            return;
          }
          requestAnimationFrame(() => {
            if (!this.Live()) return;
            this.Shown(Pass, this.NextView);
            this.Resumed = performance.now();
            Resolve();
          });
        };
        if (this.Held) return;
        if (this.Replaying) {
          const Channel = new MessageChannel();
          Channel.port1.onmessage = () => { if (this.Live() && this.Wake) this.Wake(); };
          Channel.port2.postMessage(0);
        } else {
          this.Wake();
        }
      });
    }

    // The canvas shows the picture of Pass, drawn from View; the link makes it again.
    Shown(Pass, View) {
      Root.dataset.passes = String(Pass);
      if (this.Source === null || View === null || Pass < 1) return;
      let Address = location.origin + location.pathname + "?model=" +
        encodeURIComponent(this.Source);
      if (FixedScale) Address += "&scale=" + FixedScale;
      Link.href = Address + "&view=" + View;
      Link.hidden = false;
    }

    // The picture asked for is on the canvas: it stays until a key or a click.
    Hold() {
      if (this.Held) return;
      this.Replaying = false;
      this.Held = true;
      SetState("held");
      Status.textContent = "This view is held: press a key or click the picture to go on.";
      performance.mark("wirepose-held");
    }

    // A key, a click or a new file while held or replaying: the run goes on live from here.
    GoLive() {
      if (!this.Live()) return;
      if (this.Replaying) {
        this.Replaying = false;
      } else if (!this.Held) {
        return;
      }
      this.Held = false;
      SetState("running");
      Status.textContent = "";
      this.Poke();
    }

    // A key press on the picture or the page: true when the run took it.
    Key(Event) {
      if (!this.Live()) return false;
      const Mods = (Event.shiftKey ? 1 : 0) | (Event.ctrlKey ? 2 : 0) |
        (Event.altKey && !Event.getModifierState("AltGraph") ? 4 : 0) |
        (Event.getModifierState("AltGraph") ? 8 : 0);
      if (this.Call("_WebKeyIsBreak", [Event.key, Event.code], Mods)) {
        this.GoLive();
        this.Break = true;
        this.Poke();
        return true;
      }
      const State = Root.dataset.state;
      if (State === "report") {
        if (Event.key === "Enter") this.Enter();
        return Event.key === "Enter";
      }
      if (!["running", "held", "replaying"].includes(State)) return false;
      // A lower-case shift letter does what its capital does, as the typed keys of a link do.
      const Typed = !Event.ctrlKey && !Event.altKey && !Event.metaKey &&
        "hpkmqi".includes(Event.key) && Event.key.length === 1;
      if (Typed) {
        this.TypedKey(Event.key);
        return true;
      }
      this.GoLive();
      const Took = this.Call("_WebKeyDown", [Event.key, Event.code], Mods);
      if (Took !== 0) this.Poke();
      return Took !== 0;
    }

    // One of the program's functions on texts (each given as a C string), then numbers.
    Call(Name, Texts, ...Numbers) {
      const P = this.Program;
      const Sizes = Texts.map((Text) => P.lengthBytesUTF8(Text) + 1);
      const Memory = P._malloc(Sizes.reduce((A, B) => A + B, 0));
      const Pointers = [];
      Texts.reduce((At, Text, I) => {
        P.stringToUTF8(Text, At, Sizes[I]);
        Pointers.push(At);
        return At + Sizes[I];
      }, Memory);
      const Result = P[Name](...Pointers, ...Numbers);
      P._free(Memory);
      return Result;
    }

    // A typed key from the page's buttons or gestures, as a link's keys name it.
    TypedKey(Character) {
      if (!this.Live() || !["running", "held", "replaying"].includes(Root.dataset.state)) return;
      this.GoLive();
      this.Program._WebTypedKey(Character.charCodeAt(0));
      this.Poke();
    }

    Escape() {
      if (!this.Live() || !["running", "held", "replaying"].includes(Root.dataset.state)) return;
      this.GoLive();
      this.Call("_WebKeyDown", ["Escape", "Escape"], 0);
      this.Poke();
    }

    Enter() {
      if (!this.Live() || Root.dataset.state !== "report") return;
      SetState("running");
      this.Poke();
    }

    // Wakes a run that waits for ENTER, for input or, live, for a picture; a held one stays.
    Poke() {
      const Wake = this.Wake;
      if (!Wake || this.Held) return;
      this.Wake = null;
      Wake();
    }

    End(Code) {
      if (Current !== this) return;
      this.Ended = true;
      if (Code === 3)
        this.Invalid = this.Program.UTF8ToString(this.Call("_WebInvalidReason", [this.Name]));
      this.Program = null;  // the run is never woken again: its instance goes with it
      this.Wake = null;
      Root.dataset.exitCode = String(Code);
      SetState("ended");
      Status.textContent = Ending(this, Code);
    }

    async Start(Bytes) {
      const Module = await Program();
      if (Current !== this) return;
      const Made = await createWireposeRun({
        wirepose: this.Hooks(),
        noInitialRun: true,
        print: () => {},
        printErr: () => {},
        instantiateWasm: (Imports, Receive) => {
          WebAssembly.instantiate(Module, Imports).then((Instance) => Receive(Instance));
          return {};
        },
      });
      if (Current !== this) return;
      this.Program = Made;
      if (this.View !== null && !this.Call("_WebReadsView", [this.View])) {
        Fail("view= is not a view (19 groups of hex digits joined by dots).");
        return;
      }
      Made.FS.mkdir(RunFolder);
      Made.FS.chdir(RunFolder);
      if (Bytes !== null) {
        try {
          Made.FS.writeFile(this.Name, Bytes);
        } catch (Error) {
          Fail(Error instanceof RangeError
            ? this.Name + " (" + Bytes.length + " bytes) is too large for this page's memory."
            : this.Name + " cannot be stored for the viewer: " + Error.message + ".");
          return;
        }
      }
      const Args = [this.Name];
      if (this.View !== null) Args.push(this.View);
      Made.callMain(Args);
    }
  }

  // The run the page shows is left: it is never woken again, and its instance goes with it.
  function Leave() {
    if (!Current) return;
    Current.Ended = true;
    Current.Program = null;
  }

  // A line of the page's own where no run could start.
  function Fail(Line) {
    Leave();
    Status.textContent = Line;
    SetState("ended");
  }

  // The name the run sees: the file's last part, never empty.
  function RunName(Name) {
    const Last = Name.split("/").pop().split("?")[0].split("#")[0];
    return Last === "" || Last === "." || Last === ".." ? "model.mdl" : Last;
  }

  async function Open(Name, Source, Bytes, Why) {
    Leave();
    const R = new Run(RunName(Name), Source, Why);
    Current = R;
    Panel.textContent = "";
    Status.textContent = "";
    delete Root.dataset.exitCode;
    Root.dataset.passes = "0";
    document.title = "Wirepose - " + R.Name;
    Canvas.setAttribute("aria-label", "The wireframe of " + R.Name + ", as the viewer draws it");
    Drawing.fillRect(0, 0, Canvas.width, Canvas.height);
    Link.removeAttribute("href");
    Link.hidden = true;
    try {
      await R.Start(Bytes);
    } catch (Error) {
      if (Current === R) Fail("The viewer cannot run here: " + Error.message);
    }
  }

  // A model by URL: http or https, on this site or another that shares it. One that cannot be
  // fetched is a name the run does not find, and the status line says why.
  async function OpenUrl(Source) {
    let Address = null;
    try {
      Address = new URL(Source, location.href);
    } catch (Error) {
      Address = null;
    }
    if (!Address || !["http:", "https:"].includes(Address.protocol)) {
      document.title = "Wirepose";
      Fail("model= takes an http or https URL or a path on this site.");
      return;
    }
    SetState("loading");
    document.title = "Wirepose - " + RunName(Source);
    let Bytes = null;
    let Why = null;
    try {
      const Response = await fetch(Address);
      if (!Response.ok) {
        Why = "could not fetch " + Source + ": HTTP " + Response.status +
          (Response.statusText ? " " + Response.statusText : "");
      } else {
        const Size = Number(Response.headers.get("Content-Length") || 0);
        if (Size > LargestFile) throw new RangeError("too large");
        Bytes = new Uint8Array(await Response.arrayBuffer());
      }
    } catch (Error) {
      if (Error instanceof RangeError) {
        Fail(RunName(Source) + " is too large for this page's memory.");
        return;
      }
      Why = "could not reach the host of " + Address.href;
    }
    await Open(Source, Source, Bytes, Why);
  }

  // A file picked or dropped; Read is called once its bytes are read, or cannot be.
  async function OpenFile(File, Read = () => {}) {
    if (!File) return;
    Leave();
    SetState("loading");
    document.title = "Wirepose - " + RunName(File.name);
    if (File.size > LargestFile) {
      Read();
      Fail(File.name + " (" + File.size + " bytes) is too large for this page's memory.");
      return;
    }
    let Bytes;
    try {
      Bytes = new Uint8Array(await File.arrayBuffer());
    } catch (Error) {
      Fail(File.name + " cannot be read: " + Error.message);
      return;
    } finally {
      Read();
    }
    await Open(File.name, null, Bytes, null);
  }

  // Keys steer where the focus is on the picture or on the page itself; Tab, and Enter or Space
  // on a control, are the browser's.
  document.addEventListener("keydown", (Event) => {
    if (!Current || Event.key === "Tab") return;
    const Target = Event.target;
    if (Target !== Canvas && Target !== document.body && Target !== Root) return;
    if (Current.Key(Event)) Event.preventDefault();
  });
  Canvas.addEventListener("click", () => { if (Current) Current.GoLive(); });
  EnterButton.addEventListener("click", () => { if (Current) Current.Enter(); });
  // A button clicked with the mouse keeps no focus, so that a key typed later (Space, ENTER) is
  // the run's key and never presses the button again.
  for (const Button of document.querySelectorAll("button")) {
    Button.addEventListener("mousedown", (Event) => Event.preventDefault());
  }
  for (const Button of document.querySelectorAll("#keys button")) {
    Button.addEventListener("click", () => {
      if (!Current) return;
      if (Button.hasAttribute("data-escape")) {
        Current.Escape();
      } else {
        Current.TypedKey(Button.dataset.key);
      }
    });
  }

  // Touch on the picture does what the keys do: a swipe turns (a key each 40 CSS pixels), a
  // pinch zooms (a key each tenth wider or narrower), a double tap freezes.
  const Touches = new Map();
  let Gesture = null;
  let LastTap = 0;
  const Press = (Character) => { if (Current) Current.TypedKey(Character); };
  const Spread = () => {
    const [A, B] = [...Touches.values()];
    return Math.hypot(A.X - B.X, A.Y - B.Y);
  };
  Canvas.addEventListener("pointerdown", (Event) => {
    if (Event.pointerType !== "touch") return;
    Canvas.setPointerCapture(Event.pointerId);
    Touches.set(Event.pointerId, { X: Event.clientX, Y: Event.clientY });
    if (Touches.size === 1) {
      Gesture = { X: Event.clientX, Y: Event.clientY, Moved: false, Since: performance.now() };
    } else if (Touches.size === 2) {
      Gesture = { Spread: Spread(), Moved: true };
    }
  });
  Canvas.addEventListener("pointermove", (Event) => {
    if (!Touches.has(Event.pointerId) || !Gesture) return;
    Touches.set(Event.pointerId, { X: Event.clientX, Y: Event.clientY });
    if (Gesture.Spread !== undefined) {
      if (Touches.size < 2) return;
      for (const Now = Spread(); Now >= Gesture.Spread * 1.1; Gesture.Spread *= 1.1) Press("+");
      for (const Now = Spread(); Now <= Gesture.Spread / 1.1; Gesture.Spread /= 1.1) Press("-");
      return;
    }
    const Step = 40;
    for (; Event.clientX - Gesture.X >= Step; Gesture.X += Step) Press("6");
    for (; Gesture.X - Event.clientX >= Step; Gesture.X -= Step) Press("4");
    for (; Event.clientY - Gesture.Y >= Step; Gesture.Y += Step) Press("2");
    for (; Gesture.Y - Event.clientY >= Step; Gesture.Y -= Step) Press("8");
    if (Math.abs(Event.clientX - Gesture.X) > 10 || Math.abs(Event.clientY - Gesture.Y) > 10)
      Gesture.Moved = true;
  });
  const Lift = (Event) => {
    if (!Touches.delete(Event.pointerId)) return;
    if (Touches.size > 0) return;
    const Tap = Gesture && !Gesture.Moved && performance.now() - Gesture.Since < 300;
    Gesture = null;
    if (!Tap) return;
    if (performance.now() - LastTap < 400) {
      LastTap = 0;
      Press("5");
    } else {
      LastTap = performance.now();
    }
  };
  Canvas.addEventListener("pointerup", Lift);
  Canvas.addEventListener("pointercancel", Lift);

  // The same file picked twice opens twice.
  Picker.addEventListener("change", () => OpenFile(Picker.files[0], () => { Picker.value = ""; }));
  document.addEventListener("dragover", (Event) => {
    Event.preventDefault();
    document.body.classList.add("drop");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("drop"));
  document.addEventListener("drop", (Event) => {
    Event.preventDefault();
    document.body.classList.remove("drop");
    if (Event.dataTransfer && Event.dataTransfer.files.length > 0)
      OpenFile(Event.dataTransfer.files[0]);
  });

  if (Params.has("model")) {
    OpenUrl(Params.get("model"));
  } else {
    Program().catch(() => {});  // ready for the first file
  }
})();
