// The site's service worker: it keeps every file of one build, so that the page opens with no
// network and never runs one build's script with another's program. scripts/web.sh stamps in
// the build's name and its files. A new build installs beside the old one and waits; it takes
// over when the one window of the site asks it to (app.js), or once no window uses the old one.
// Models, whether by URL or in lists, go to the network untouched and are never kept.
"use strict";

const Build = "@build@";
const Files = ["@files@"];
const CacheName = "wirepose-" + Build;
const Scope = new URL(self.registration.scope);

self.addEventListener("install", (Event) => {
  // Past the browser's HTTP cache, which may still hold the build before this one.
  Event.waitUntil(caches.open(CacheName).then((Cache) =>
    Cache.addAll(Files.map((Name) => new Request(Name, { cache: "reload" })))));
});

self.addEventListener("activate", (Event) => {
  Event.waitUntil(caches.keys().then((Names) => Promise.all(Names
    .filter((Name) => Name.startsWith("wirepose-") && Name !== CacheName)
    .map((Name) => caches.delete(Name)))));
});

// The name of the build's file a request asks for, or null: the folder itself and index.html
// with any query are the page; the other files only by their plain names.
function FileOf(Request) {
  if (Request.method !== "GET") return null;
  const Address = new URL(Request.url);
  if (Address.origin !== Scope.origin || !Address.pathname.startsWith(Scope.pathname)) return null;
  const Name = Address.pathname.slice(Scope.pathname.length);
  if (Name === "" || Name === "index.html") return "index.html";
  return Address.search === "" && Files.includes(Name) ? Name : null;
}

self.addEventListener("fetch", (Event) => {
  const Name = FileOf(Event.request);
  if (Name === null) return;  // the network's, as if no worker were here
  Event.respondWith(caches.open(CacheName)
    .then((Cache) => Cache.match(Name))
    .then((Kept) => Kept || fetch(Event.request)));
});

// "take-over" from a window: this build replaces the one in use only when that window is the
// site's only one, which then reloads; any other window keeps the build it loaded. The answer,
// whether it takes over, goes to the port sent with the message, if any.
self.addEventListener("message", (Event) => {
  if (Event.data !== "take-over" || !Event.source) return;
  Event.waitUntil(self.clients.matchAll({ type: "window", includeUncontrolled: true })
    .then((Windows) => {
      const Ours = Windows.filter((Window) => Window.url.startsWith(Scope.href));
      const Alone = Ours.length === 1 && Ours[0].id === Event.source.id;
      if (Event.ports[0]) Event.ports[0].postMessage(Alone);
      return Alone ? self.skipWaiting() : undefined;
    }));
});
