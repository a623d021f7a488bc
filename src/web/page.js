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
  const FolderPicker = document.getElementById("open-folder");
  const FileControls = document.getElementById("files");
  const Side = document.getElementById("side");
  const BackButton = document.getElementById("back");
  const GalleryTop = document.getElementById("gallery-top");
  const GalleryStatus = document.getElementById("gallery-status");
  const TileList = document.getElementById("tiles");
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
  let Shown = null;     // the gallery, while there is one
  // What the page was last asked to open or show, counted: an opening that has waited (for a
  // fetch, a file's bytes) goes on only if nothing was asked since.
  let Asked = 0;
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
      this.FromGallery = Shown !== null && Shown.Opened !== null;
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
      // ESC ends a model opened from the gallery by going back to it.
      if (Code === 0 && this.FromGallery) history.back();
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
    Current.Wake = null;  // what it waits for holds its instance
    Current = null;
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
    BackButton.hidden = !(Shown && Shown.Opened !== null);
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
  // Source as an http or https address, relative to Base (the page's own by default), or null.
  function WebAddress(Source, Base = location.href) {
    try {
      const Address = new URL(Source, Base);
      return ["http:", "https:"].includes(Address.protocol) ? Address : null;
    } catch (Error) {
      return null;
    }
  }

  async function OpenUrl(Source) {
    const Ticket = ++Asked;
    const Address = WebAddress(Source);
    if (!Address) {
      document.title = "Wirepose";
      Fail("model= takes an http or https URL or a path on this site.");
      return;
    }
    SetState("loading");
    document.title = "Wirepose - " + RunName(Source);
    const Fetched = await FetchModel(Address.href, Source);
    if (Ticket !== Asked) return;
    if (Fetched.TooLarge) {
      Fail(Fetched.TooLarge);
      return;
    }
    await Open(Source, Source, Fetched.Bytes || null, Fetched.Why || null);
  }

  // A file picked or dropped; Read is called once its bytes are read, or cannot be.
  async function OpenFile(File, Read = () => {}) {
    if (!File) return;
    const Ticket = ++Asked;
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
    if (Ticket === Asked) await Open(File.name, null, Bytes, null);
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

  // The gallery: more than one model at a glance, each tile the model's thumbnail as the
  // desktop's thumbnailer draws it, made by the program in a worker of its own (gallery.js), the
  // tiles in sight first. The worker is there only while tiles are left to draw and no model is
  // open, so that the page holds one instance at a time.
  const TileSize = 128;   // the thumbnailer's size
  const MostTiles = 1000;
  const IsModelName = (Name) => /\.mdl$/i.test(Name);
  const InOrder = (A, B) => A.Path.localeCompare(B.Path, undefined, { numeric: true });

  class Gallery {
    // Items: { Name, Path, and File (a File) or Url (a model's address) or Problem }.
    constructor(Items, Title) {
      this.Items = Items.slice(0, MostTiles);
      this.Left = Items.length - this.Items.length;  // beyond MostTiles, not shown
      this.Title = Title;  // the folder's or the list's name, or null
      this.Opened = null;  // the tile whose model the viewer shows
      this.Scroll = 0;
      this.Drawn = 0;
      this.Worker = null;
      this.Busy = false;
      this.Asked = 0;
      this.InSight = new Set();
      this.Observer = new IntersectionObserver((Seen) => {
        for (const Entry of Seen) {
          const Index = Number(Entry.target.dataset.index);
          if (Entry.isIntersecting) this.InSight.add(Index); else this.InSight.delete(Index);
        }
        this.Pump();
      });
      TileList.textContent = "";
      this.Tiles = this.Items.map((Item, Index) => this.Tile(Item, Index));
      for (const Tile of this.Tiles) this.Observer.observe(Tile);
      this.Items.forEach((Item, Index) => {
        if (Item.Problem) this.Finish(Index, { Problem: Item.Problem });
      });
      performance.mark("wirepose-gallery");
    }

    Tile(Item, Index) {
      const Entry = document.createElement("li");
      const Button = document.createElement("button");
      Button.className = "tile";
      Button.type = "button";
      Button.title = Item.Path;
      Button.dataset.index = String(Index);
      Button.dataset.path = Item.Path;
      const Picture = document.createElement("canvas");  // sized as its thumbnail when drawn
      Picture.setAttribute("aria-hidden", "true");
      const Name = document.createElement("span");
      Name.className = "name";
      Name.textContent = Item.Name;
      const Why = document.createElement("span");
      Why.className = "why";
      Button.append(Picture, Name, Why);
      Entry.append(Button);
      TileList.append(Entry);
      Button.addEventListener("click", () => this.Open(Index));
      return Button;
    }

    Show() {
      SetState("gallery");
      document.title = "Wirepose - " + (this.Title || this.Items.length + this.Left + " models");
      GalleryTop.append(FileControls);
      this.Report();
      this.Pump();
    }

    Report() {
      const Count = this.Items.length;
      const More = this.Left > 0
        ? " (the first " + Count + "; " + this.Left + " more not shown)" : "";
      const Named = this.Title ? this.Title + ": " : "";
      GalleryStatus.textContent = Named + Count + " models" + More + (this.Drawn < Count
        ? ": drawing " + (this.Drawn + 1) + " of " + Count + "."
        : ": arrow keys or Tab move between them, Enter or a click opens one.");
      Root.dataset.tiles = String(Count);
      Root.dataset.drawn = String(this.Drawn);
    }

    // The next tile to draw: the first in sight, else the first of the rest.
    Next() {
      const Waiting = (Index) => this.Tiles[Index].dataset.drawn === undefined;
      const Seen = [...this.InSight].filter(Waiting).sort((A, B) => A - B);
      if (Seen.length > 0) return Seen[0];
      return this.Tiles.findIndex((Tile, Index) => Waiting(Index));
    }

    async Pump() {
      if (this.Busy || Shown !== this || this.Opened !== null) return;
      const Index = this.Next();
      if (Index < 0) {
        this.Stop();
        return;
      }
      this.Busy = true;
      try {
        const Answer = await this.Draw(this.Items[Index]);
        if (Shown === this) this.Finish(Index, Answer);
      } finally {
        this.Busy = false;
      }
      this.Pump();
    }

    // The thumbnail of one item: its pixels, or why it has none.
    async Draw(Item) {
      let Bytes;
      if (Item.File) {
        if (Item.File.size > LargestFile) return { Problem: "too large for this page's memory" };
        try {
          Bytes = await Item.File.arrayBuffer();
        } catch (Error) {
          return { Problem: "cannot be read: " + Error.message };
        }
      } else {
        const Fetched = await FetchModel(Item.Url, Item.Path);
        if (!Fetched.Bytes) return { Problem: Fetched.Why || Fetched.TooLarge };
        Bytes = Fetched.Bytes.buffer;
      }
      if (Shown !== this || this.Opened !== null) return { Problem: null };
      const Worker = await this.Drawer();
      if (Shown !== this || this.Opened !== null) {
        this.Stop();
        return { Problem: null };
      }
      const Id = ++this.Asked;
      return new Promise((Resolve) => {
        this.Answer = (Answer) => { if (Answer.Id === Id) Resolve(Answer); };
        Worker.postMessage({ Id, Bytes, Size: TileSize }, [Bytes]);
      });
    }

    async Drawer() {
      if (!this.Worker) {
        const Module = await Program();
        this.Worker = new Worker("gallery.js");
        this.Worker.onmessage = (Event) => this.Answer && this.Answer(Event.data);
        // A worker that cannot run goes; the next tile gets a new one.
        this.Worker.onerror = () => {
          const Answer = this.Answer;
          this.Answer = null;
          this.Worker.terminate();
          this.Worker = null;
          if (Answer) Answer({ Id: this.Asked, Problem: "the gallery cannot draw here" });
        };
        this.Worker.postMessage({ Compiled: Module });
      }
      return this.Worker;
    }

    // The worker goes, and its instance with it: every tile is drawn, or a model is open.
    Stop() {
      if (this.Worker) this.Worker.terminate();
      this.Worker = null;
      if (this.Answer) this.Answer({ Id: this.Asked, Problem: null });
      this.Answer = null;
    }

    Finish(Index, Answer) {
      const Tile = this.Tiles[Index];
      if (Answer.Problem === null) return;  // cut short: drawn again later
      if (Answer.Pixels) {
        const Image = new ImageData(new Uint8ClampedArray(Answer.Pixels), Answer.Width,
                                    Answer.Height);
        const Picture = Tile.querySelector("canvas");
        [Picture.width, Picture.height] = [Answer.Width, Answer.Height];
        Picture.getContext("2d").putImageData(Image, 0, 0);
        Tile.dataset.drawn = "picture";
      } else {
        Tile.querySelector(".why").textContent = Answer.Problem;
        Tile.title = this.Items[Index].Path + "\n" + Answer.Problem;
        Tile.dataset.drawn = "refused";
      }
      ++this.Drawn;
      this.Report();
      if (this.Drawn === this.Items.length) performance.mark("wirepose-gallery-drawn");
    }

    Open(Index) {
      if (Shown !== this) return;
      this.Stop();
      this.Opened = Index;
      this.Scroll = window.scrollY;
      history.pushState({ WireposeTile: Index }, "");
      Side.append(FileControls);
      const Item = this.Items[Index];
      if (Item.File) OpenFile(Item.File);
      else if (Item.Url) OpenUrl(Item.Url);
      else Open(Item.Name, null, null, Item.Name + ": " + Item.Problem);
    }

    // Back from the model opened: the gallery as it was, its tile in focus.
    Return() {
      if (this.Opened === null) return;
      ++Asked;
      Leave();
      const Index = this.Opened;
      this.Opened = null;
      BackButton.hidden = true;
      this.Show();
      window.scrollTo(0, this.Scroll);
      this.Tiles[Index].focus({ preventScroll: true });
    }

    // Arrow keys, Home and End move through the tiles as they lie in the grid.
    Move(Event) {
      const From = this.Tiles.indexOf(document.activeElement);
      if (From < 0 || Event.altKey || Event.ctrlKey || Event.metaKey) return false;
      const Top = this.Tiles[0].offsetTop;
      let Columns = this.Tiles.findIndex((Tile) => Tile.offsetTop !== Top);
      if (Columns < 0) Columns = this.Tiles.length;
      const Steps = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -Columns, ArrowDown: Columns };
      const Step = Steps[Event.key];
      let To = Step === undefined ? null : From + Step;
      if (Event.key === "Home") To = 0;
      if (Event.key === "End") To = this.Tiles.length - 1;
      if (To === null) return false;
      To = Math.max(0, Math.min(this.Tiles.length - 1, To));
      this.Tiles[To].focus();
      this.Tiles[To].scrollIntoView({ block: "nearest" });
      return true;
    }

    Drop() {
      this.Stop();
      this.Observer.disconnect();
      TileList.textContent = "";
      Side.append(FileControls);
    }
  }

  // The gallery in place of what the page showed, or the one model in the viewer.
  function OpenMany(Items, Title) {
    ++Asked;
    if (Shown) Shown.Drop();
    Shown = null;
    BackButton.hidden = true;
    if (Items.length === 1 && Items[0].File) {
      OpenFile(Items[0].File);
      return;
    }
    if (Items.length === 0) {
      Fail("No model file (.mdl) was found in what was opened.");
      return;
    }
    Leave();
    Panel.textContent = "";
    Status.textContent = "";
    Shown = new Gallery(Items, Title);
    Shown.Show();
  }

  // Files picked, dropped or handed over by the desktop; Named keeps only .mdl files (those
  // found in folders).
  function OpenFiles(Files, Title, Named = false) {
    const Items = Files.filter((F) => !Named || IsModelName(F.File.name))
      .map((F) => ({ Name: F.File.name, Path: F.Path, File: F.File })).sort(InOrder);
    OpenMany(Items, Title || null);
  }

  // What a drop holds: its files, and the .mdl files of its folders, read through the drop's
  // entries (taken while the drop lasts), through each folder in turn; the folder's name where
  // it is one folder.
  async function DroppedFiles(Transfer) {
    const Entries = [...Transfer.items]
      .map((Item) => Item.webkitGetAsEntry && Item.webkitGetAsEntry()).filter(Boolean);
    if (Entries.length === 0) {
      return { Files: [...Transfer.files].map((File) => ({ File, Path: File.name })) };
    }
    const Found = [];
    const FileOf = (Entry) => new Promise((Resolve, Reject) => Entry.file(Resolve, Reject));
    const Walk = async (Entry, InFolder) => {
      if (Entry.isFile) {
        if (!InFolder || IsModelName(Entry.name)) {
          Found.push({ File: await FileOf(Entry), Path: Entry.fullPath.replace(/^\//, "") });
        }
        return;
      }
      const Reader = Entry.createReader();
      for (;;) {
        const Batch = await new Promise((Resolve, Reject) => Reader.readEntries(Resolve, Reject));
        if (Batch.length === 0) break;
        for (const Inner of Batch) await Walk(Inner, true);
      }
    };
    for (const Entry of Entries) await Walk(Entry, false);
    const Folder = Entries.length === 1 && Entries[0].isDirectory ? Entries[0].name : null;
    return { Files: Found, Title: Folder };
  }

  // The status line's words for a fetch of Source that the server answered with an error.
  function NotFetched(Source, Response) {
    return "could not fetch " + Source + ": HTTP " + Response.status +
      (Response.statusText ? " " + Response.statusText : "");
  }

  // What fetching a model gives: its bytes, or why there are none in the status line's words
  // (Why for a file the run then does not find, TooLarge for one the page cannot hold).
  async function FetchModel(Address, Source) {
    const TooLarge = { TooLarge: RunName(Source) + " is too large for this page's memory." };
    try {
      const Response = await fetch(Address);
      if (!Response.ok) return { Why: NotFetched(Source, Response) };
      if (Number(Response.headers.get("Content-Length") || 0) > LargestFile) return TooLarge;
      return { Bytes: new Uint8Array(await Response.arrayBuffer()) };
    } catch (Error) {
      if (Error instanceof RangeError) return TooLarge;
      return { Why: "could not reach the host of " + Address };
    }
  }

  // A site's collection: a text file naming a model a line (empty lines and lines from # on
  // left out), each an address relative to the list's own.
  async function OpenList(Source) {
    const Ticket = ++Asked;
    const Address = WebAddress(Source);
    if (!Address) {
      Fail("list= takes an http or https URL or a path on this site.");
      return;
    }
    SetState("loading");
    let Text;
    try {
      const Response = await fetch(Address);
      if (!Response.ok) {
        if (Ticket === Asked) Fail(NotFetched(Source, Response));
        return;
      }
      Text = await Response.text();
      Address.href = Response.url || Address.href;
    } catch (Error) {
      if (Ticket === Asked) Fail("could not reach the host of " + Address.href);
      return;
    }
    if (Ticket !== Asked) return;
    const Items = [];
    for (const Line of Text.split(/\r?\n/)) {
      const Named = Line.replace(/#.*/, "").trim();
      if (Named === "") continue;
      const Model = WebAddress(Named, Address);
      Items.push(Model ? { Name: RunName(Model.pathname), Path: Named, Url: Model.href }
        : { Name: RunName(Named), Path: Named, Problem: "not an http or https URL" });
    }
    OpenMany(Items, RunName(Address.pathname));
  }

  window.addEventListener("popstate", () => { if (Shown) Shown.Return(); });
  BackButton.addEventListener("click", () => history.back());
  TileList.addEventListener("keydown", (Event) => {
    if (Shown && Shown.Move(Event)) Event.preventDefault();
  });

  // The same files picked twice open twice.
  Picker.addEventListener("change", () => {
    const Files = [...Picker.files].map((File) => ({ File, Path: File.name }));
    Picker.value = "";
    OpenFiles(Files);
  });
  FolderPicker.addEventListener("change", () => {
    const Files = [...FolderPicker.files]
      .map((File) => ({ File, Path: File.webkitRelativePath || File.name }));
    const Folder = Files.length > 0 ? Files[0].Path.split("/")[0] : "";
    FolderPicker.value = "";
    OpenFiles(Files, Folder, true);
  });
  document.addEventListener("dragover", (Event) => {
    Event.preventDefault();
    document.body.classList.add("drop");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("drop"));
  document.addEventListener("drop", (Event) => {
    Event.preventDefault();
    document.body.classList.remove("drop");
    // Text or a link dropped is no file: what the page shows stays.
    if (!Event.dataTransfer || !Event.dataTransfer.types.includes("Files")) return;
    const Ticket = ++Asked;
    DroppedFiles(Event.dataTransfer)
      .then((Dropped) => { if (Ticket === Asked) OpenFiles(Dropped.Files, Dropped.Title); })
      .catch((Error) => Fail("What was dropped cannot be read: " + Error.message));
  });

  // Files the desktop hands to the installed page.
  if ("launchQueue" in window) {
    window.launchQueue.setConsumer(async (Launch) => {
      if (!Launch.files || Launch.files.length === 0) return;
      const Files = await Promise.all(Launch.files.map(async (Handle) => {
        const File = await Handle.getFile();
        return { File, Path: File.name };
      }));
      OpenFiles(Files);
    });
  }

  if (Params.has("list")) {
    OpenList(Params.get("list"));
  } else if (Params.has("model")) {
    OpenUrl(Params.get("model"));
  } else {
    Program().catch(() => {});  // ready for the first file
  }
})();
