// Starts the assembler's worker while the page's own script is still on its
// way: a worker created from main.js would wait for that script to be parsed
// and for the editor to be built, which on a slow machine is most of the time
// to ready. main.js takes the worker over, with any message it has sent.
(() => {
    const boot = { created: performance.now(), messages: [], errors: [] };
    boot.worker = new Worker("worker.js");
    boot.worker.onmessage = (event) => boot.messages.push({ data: event.data, at: performance.now() });
    boot.worker.onerror = (event) => boot.errors.push(event);
    window.ravlinBoot = boot;
})();
