// Registers the site's service worker (sw.js), which lets the page open with no network, and
// brings in a new build whole: a waiting build is asked to take over at the page's load unless
// a file has been opened by then (a link's model or list opens again), or as soon as it has
// installed while the page has shown nothing yet; a page that ran on the old
// build then reloads once, so that all of it is the new build's. Where the browser has no
// service workers, or the page is not served over http or https, the page works as it is.
"use strict";

(() => {
  if (!("serviceWorker" in navigator) || !["http:", "https:"].includes(location.protocol)) return;
  const Workers = navigator.serviceWorker;
  const WasControlled = Workers.controller !== null;
  let Reloading = false;

  Workers.addEventListener("controllerchange", () => {
    if (!WasControlled || Reloading) return;
    Reloading = true;
    location.reload();
  });

  // Just after a load, Chromium checks the page through the worker in use (its manifest,
  // whether it can be installed), and a take-over asked while that check runs waits for
  // minutes, the page's requests with it. So the ask waits until the check has ended: until
  // beforeinstallprompt, which ends it where the page can be installed, or else a few seconds
  // after the load (an installed page, a busy machine). A browser with no such check asks as
  // soon as the page has loaded.
  const Settled = new Promise((Resolve) => {
    const Checks = "onbeforeinstallprompt" in window;
    window.addEventListener("load", () => setTimeout(Resolve, Checks ? 3000 : 0));
    window.addEventListener("beforeinstallprompt", () => setTimeout(Resolve, 100));
  });
  const Untouched = () => document.documentElement.dataset.state === "empty";
  // A page opened by a link to a model or a list opens it again after a reload.
  const Restored = /[?&](model|list)=/.test(location.search);
  const Ask = (Worker, Unless = () => false) => Settled.then(() => {
    if (Worker.state === "installed" && !Unless()) Worker.postMessage("take-over");
  });

  // A build found later takes over only a page that has shown nothing yet.
  function Watch(Worker) {
    Worker.addEventListener("statechange", () => {
      if (Worker.state === "installed") Ask(Worker, () => !Untouched());
    });
  }

  window.addEventListener("load", () => {
    Workers.register("sw.js").then((Registration) => {
      if (Registration.waiting) Ask(Registration.waiting, () => !Untouched() && !Restored);
      if (Registration.installing) Watch(Registration.installing);
      Registration.addEventListener("updatefound", () => Watch(Registration.installing));
      // Whether the site holds a new build, at every load; with no network, no new build.
      if (Registration.active) Registration.update().catch(() => {});
    }).catch(() => {});
  });
})();
