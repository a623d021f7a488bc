// The page around the viewer: it gives each run a new instance of the program, its model file,
// the keys, ENTER and the display's refreshes, and shows its console and its canvas. Each run's
// waits are promises that the page settles; a run that is left for another is never woken again.
"use strict";

(() => {
  const Root = document.documentElement;
  const Canvas = document.getElementById("screen");
  const Panel = document.getElementById("console");
  const Link = document.getElementById("link");
  const Status = document.getElementById("status");
  const Hint = document.getElementById("hint");
  const Picker = document.getElementById("open");
  const EnterButton = document.getElementById("enter");
  const Params = new URLSearchParams(location.search);
  const Drawing = Canvas.getContext("2d", { alpha: false });

  // The most a model file may be here: the run's memory holds it with the program.
  const LargestFile = 1 << 30;

  // s = 2 where the page is wide enough for 1280 canvas pixels, else 1; scale=1|2 sets it.
  const Scale = Params.get("scale") === "1" || Params.get("scale") === "2"
    ? Number(Params.get("scale"))
    : (window.innerWidth >= 1300 ? 2 : 1);
  Canvas.width = 640 * Scale;
  Canvas.height = 350 * Scale;
  Drawing.imageSmoothingEnabled = false;  // each page pixel a square of Scale x Scale
  Drawing.fillStyle = "#000";
  Drawing.fillRect(0, 0, Canvas.width, Canvas.height);
  // The page's pixels at their own size, which the canvas shows widened.
  const PageCanvas = document.createElement("canvas");
  PageCanvas.width = 640;
  PageCanvas.height = 350;
  const PageDrawing = PageCanvas.getContext("2d", { alpha: false });

  // keys=K with frames=N: past ENTER by itself, then the picture of that many passes, held.
  const Typed = Params.has("frames") ? (Params.get("keys") || "") : null;
  const Frames = Params.has("frames") ? Math.max(0, parseInt(Params.get("frames"), 10) || 0) : 0;

  let Compiled = null;  // the program, compiled once for every run
  let Current = null;   // the run the page shows

  function SetState(State) { Root.dataset.state = State; }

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

  // One run of the viewer on one file.
  class Run {
    constructor(Name, Source) {
      this.Name = Name;
      this.Source = Source;  // the model's URL as given, or null for a file picked or dropped
      this.Text = "";
      this.Waits = 0;        // paced pictures so far
      this.Shown = 0;        // the pass whose picture the canvas shows
      this.Characters = [];  // for each pass, the typed character of the key it took, or "0"
      this.Linked = 0;       // the passes the link holds
      this.Keys = "";        // their characters up to the last that is not "0"
      this.KeysUpTo = 0;     // the passes Keys covers
      this.LinkStart = Source === null ? "" : location.origin + location.pathname + "?model=" +
        encodeURIComponent(Source) + "&scale=" + Scale + "&keys=";
      this.Pending = null;   // the character of the key the current pass took
      this.Break = false;
      this.Wake = null;      // settles the wait for ENTER or for input
      this.Holding = Typed !== null;
      this.Held = false;
      this.Ended = false;
      this.Program = null;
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
          if (!this.Live()) return new Promise(() => {});
          if (this.Holding) return Promise.resolve();
          SetState("report");
          return new Promise((Resolve) => { this.Wake = Resolve; });
        },
        waitForInput: () => {
          if (!this.Live()) return new Promise(() => {});
          if (this.Holding) this.Hold();
          return new Promise((Resolve) => { this.Wake = Resolve; });
        },
        waitForFrame: () => this.Frame(),
        tookCode: (Code) => {
          if (Code !== 0) this.Pending = String.fromCharCode(this.Program._WebTypedCharacter(Code));
        },
        takeBreak: () => {
          const Asked = this.Break;
          this.Break = false;
          return Asked;
        },
        ended: (Code) => this.End(Code),
        openWindow: (Title) => {
          if (!this.Live()) return;
          document.title = Title;
          SetState("running");
        },
        draw: (Pixels, Width, Height, Rects, Count) => {
          if (Current !== this) return;
          if (Count === 0) return;
          const Heap = this.Program.HEAPU8;
          const Image = new ImageData(new Uint8ClampedArray(Heap.buffer, Pixels, Width * Height * 4),
                                      Width, Height);
          const Boxes = new Int32Array(Heap.buffer, Rects, Count * 4);
          // One box around them all: the pixels between them are as the canvas shows them, and
          // one copy costs far less than a copy for each box.
          let [Left, Top, Right, Bottom] = [Width, Height, 0, 0];
          for (let I = 0; I < Count; ++I) {
            Left = Math.min(Left, Boxes[4 * I]);
            Top = Math.min(Top, Boxes[4 * I + 1]);
            Right = Math.max(Right, Boxes[4 * I] + Boxes[4 * I + 2]);
            Bottom = Math.max(Bottom, Boxes[4 * I + 1] + Boxes[4 * I + 3]);
          }
          const [W, H] = [Right - Left, Bottom - Top];
          PageDrawing.putImageData(Image, 0, 0, Left, Top, W, H);
          Drawing.drawImage(PageCanvas, Left, Top, W, H, Left * Scale, Top * Scale, W * Scale,
                            H * Scale);
        },
      };
    }

    // The wait of a paced picture: the driver shows page 1 once before its main loop, then each
    // pass shows its frame. When pass P's picture waits, pass P - 1 is complete, its key known.
    Frame() {
      if (!this.Live()) return new Promise(() => {});
      // The time the run took for its pass, from the last frame's start to this wait.
      if (this.Resumed !== undefined) performance.measure("wirepose-pass", { start: this.Resumed });
      const Pass = this.Waits++;
      if (Pass >= 2) {
        this.Characters.push(this.Pending === null ? "0" : this.Pending);
        this.Pending = null;
      }
      this.Show(Pass - 1);
      if (this.Holding) {
        if (Pass >= 1 && Pass <= Typed.length) this.Program._WebTypedKey(Typed.charCodeAt(Pass - 1));
        if (Pass === Typed.length + Frames + 2) this.Hold();
      }
      return new Promise((Resolve) => {
        const Go = () => requestAnimationFrame(() => {
          if (!this.Live()) return;
          this.Show(Pass);
          this.Resumed = performance.now();
          Resolve();
        });
        if (this.Holding && this.Held) {
          this.Wake = Go;
        } else {
          Go();
        }
      });
    }

    // The picture the keys and passes so far have made, and the link that makes it again: the
    // characters of the passes before the one shown, their trailing "0"s as frames.
    Show(Pass) {
      if (Pass <= this.Shown) return;
      this.Shown = Pass;
      Root.dataset.passes = String(Pass);
      if (this.Source === null) return;
      for (; this.Linked < Pass - 1; ++this.Linked) {
        const Character = this.Characters[this.Linked];
        if (Character === "0") continue;
        this.Keys += "0".repeat(this.Linked - this.KeysUpTo) + Character;
        this.KeysUpTo = this.Linked + 1;
      }
      Link.href = this.LinkStart + encodeURIComponent(this.Keys) + "&frames=" +
        String(this.Linked - this.KeysUpTo);
    }

    // The picture asked for is on the canvas: it stays until a key or a click.
    Hold() {
      if (this.Held) return;
      this.Held = true;
      SetState("held");
      Status.textContent = "This view is held: press a key or click the picture to go on.";
      performance.mark("wirepose-held");
    }

    // A key or a click while held: the run goes on live from here.
    Release() {
      this.Holding = false;
      this.Held = false;
      SetState("running");
      Status.textContent = "";
      const Wake = this.Wake;
      this.Wake = null;
      if (Wake) Wake();
    }

    Key(Event) {
      if (!this.Live()) return false;
      const State = Root.dataset.state;
      const AltGraph = Event.getModifierState("AltGraph");
      const Mods = (Event.shiftKey ? 1 : 0) | (Event.ctrlKey ? 2 : 0) |
        (Event.altKey && !AltGraph ? 4 : 0) | (AltGraph ? 8 : 0);
      if (this.KeyCall("_WebKeyIsBreak", Event.key, Event.code, Mods)) {
        this.Break = true;
        this.Poke();
        return true;
      }
      if (State === "report") {
        if (Event.key === "Enter") this.Enter();
        return Event.key === "Enter";
      }
      if (State === "held") {
        this.Release();
      } else if (State !== "running" || this.Holding) {
        return false;  // the held picture is still being made
      }
      const Took = this.KeyCall("_WebKeyDown", Event.key, Event.code, Mods);
      if (Took !== 0) this.Poke();
      return Took !== 0;
    }

    // One of the program's key functions on a key's name and place, and the modifiers.
    KeyCall(Name, Key, Code, Mods) {
      const P = this.Program;
      const KeySize = P.lengthBytesUTF8(Key) + 1;
      const CodeSize = P.lengthBytesUTF8(Code) + 1;
      const Memory = P._malloc(KeySize + CodeSize);
      P.stringToUTF8(Key, Memory, KeySize);
      P.stringToUTF8(Code, Memory + KeySize, CodeSize);
      const Result = P[Name](Memory, Memory + KeySize, Mods);
      P._free(Memory);
      return Result;
    }

    // A typed key from the page's buttons, as --keys names it.
    TypedKey(Character) {
      if (!this.Live()) return;
      if (Root.dataset.state === "held") this.Release();
      if (Root.dataset.state !== "running" || this.Holding) return;
      this.Program._WebTypedKey(Character.charCodeAt(0));
      this.Poke();
    }

    Escape() {
      if (!this.Live()) return;
      if (Root.dataset.state === "held") this.Release();
      if (Root.dataset.state !== "running" || this.Holding) return;
      this.KeyCall("_WebKeyDown", "Escape", "Escape", 0);
      this.Poke();
    }

    Enter() {
      if (!this.Live()) return;
      const State = Root.dataset.state;
      if (State === "report") {
        SetState("running");
        this.Poke();
      } else if (State === "held" || (State === "running" && !this.Holding)) {
        if (State === "held") this.Release();
        this.KeyCall("_WebKeyDown", "Enter", "Enter", 0);
        this.Poke();
      }
    }

    // Wakes a run that waits for ENTER or for input.
    Poke() {
      const Wake = this.Wake;
      if (!Wake || (this.Holding && this.Held)) return;
      this.Wake = null;
      Wake();
    }

    End(Code) {
      if (Current !== this) return;
      this.Ended = true;
      Root.dataset.exitCode = String(Code);
      SetState("ended");
      Status.textContent = "The run ended with exit code " + Code +
        (Code === 0 ? " (ESC)." : ".") + " Open another model to view it.";
    }

    async Start(Bytes) {
      const Module = await Program();
      if (Current !== this) return;
      this.Program = await createWireposeRun({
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
      if (Bytes !== null) {
        try {
          this.Program.FS.writeFile("/" + this.Name, Bytes);
        } catch (Error) {
          Fail(this.Name + " (" + Bytes.length + " bytes) is too large for this page's memory.");
          return;
        }
      }
      this.Program.callMain([this.Name]);
    }
  }

  // A line of the page's own where no run could start.
  function Fail(Line) {
    if (Current) Current.Ended = true;
    Status.textContent = Line;
    Root.dataset.exitCode = "1";
    SetState("ended");
  }

  // The name the run sees: the file's last part, never empty.
  function RunName(Name) {
    const Last = Name.split("/").pop().split("?")[0].split("#")[0];
    return Last === "" || Last === "." || Last === ".." ? "model.mdl" : Last;
  }

  async function Open(Name, Source, Bytes) {
    const R = new Run(RunName(Name), Source);
    Current = R;
    Panel.textContent = "";
    Status.textContent = "";
    Hint.hidden = true;
    delete Root.dataset.exitCode;
    Root.dataset.passes = "0";
    Drawing.fillRect(0, 0, Canvas.width, Canvas.height);
    if (Source === null) {
      Link.removeAttribute("href");
      Link.textContent = "";
    } else {
      Link.href = R.LinkStart + "&frames=0";
      Link.textContent = "Link to this view";
    }
    try {
      await R.Start(Bytes);
    } catch (Error) {
      if (Current === R) Fail("The viewer cannot run here: " + Error.message);
    }
  }

  // A model by URL: one that cannot be fetched is a name the run does not find.
  async function OpenUrl(Source) {
    SetState("loading");
    let Bytes = null;
    try {
      const Response = await fetch(new URL(Source, location.href));
      if (Response.ok) {
        const Size = Number(Response.headers.get("Content-Length") || 0);
        if (Size > LargestFile) throw new RangeError("too large");
        Bytes = new Uint8Array(await Response.arrayBuffer());
      }
    } catch (Error) {
      if (Error instanceof RangeError) {
        Fail(RunName(Source) + " is too large for this page's memory.");
        return;
      }
    }
    await Open(Source, Source, Bytes);
  }

  async function OpenFile(File) {
    if (!File) return;
    SetState("loading");
    if (File.size > LargestFile) {
      Fail(File.name + " (" + File.size + " bytes) is too large for this page's memory.");
      return;
    }
    let Bytes;
    try {
      Bytes = new Uint8Array(await File.arrayBuffer());
    } catch (Error) {
      Fail(File.name + " cannot be read: " + Error.message);
      return;
    }
    await Open(File.name, null, Bytes);
  }

  document.addEventListener("keydown", (Event) => {
    if (Event.target === Picker || !Current) return;
    if (Current.Key(Event)) Event.preventDefault();
  });
  Canvas.addEventListener("click", () => {
    if (Current && Root.dataset.state === "held") Current.Release();
  });
  EnterButton.addEventListener("click", () => { if (Current) Current.Enter(); });
  // A button clicked keeps no focus, so that a key typed later (Space, ENTER) is the run's key
  // and never presses the button again.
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
  Picker.addEventListener("change", () => OpenFile(Picker.files[0]));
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
