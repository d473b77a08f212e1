// Bundles the playground into one folder: node build.mjs OUTPUT_FOLDER.
// The page's script and the worker's become one file each, the examples of
// the repository are bundled into the page's script, and index.html and the
// style sheet are copied. ravlin.js and ravlin.wasm come from the module's
// build into the same folder.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const examplesFolder = path.join(here, "..", "examples");
const output = path.resolve(process.argv[2] || path.join(here, "..", "build", "wasm", "playground"));

// "ravlin:examples": every examples/*.asm, by name, as the build finds them.
const examplesPlugin = {
    name: "ravlin-examples",
    setup(build) {
        build.onResolve({ filter: /^ravlin:examples$/ }, () => ({ path: "examples", namespace: "ravlin-examples" }));
        build.onLoad({ filter: /.*/, namespace: "ravlin-examples" }, () => {
            const names = fs.readdirSync(examplesFolder).filter((name) => name.endsWith(".asm")).sort();
            const examples = names.map((name) => ({
                name, text: fs.readFileSync(path.join(examplesFolder, name), "utf8"),
            }));
            return { contents: "export default " + JSON.stringify(examples) + ";", loader: "js",
                     watchFiles: names.map((name) => path.join(examplesFolder, name)) };
        });
    },
};

fs.mkdirSync(output, { recursive: true });
await esbuild.build({
    entryPoints: {
        boot: path.join(here, "src", "boot.js"),
        main: path.join(here, "src", "main.js"),
        worker: path.join(here, "src", "worker.js"),
    },
    bundle: true,
    minify: true,
    format: "iife",
    target: ["chrome100", "firefox100", "safari15"],
    outdir: output,
    plugins: [examplesPlugin],
    legalComments: "eof",
    logLevel: "warning",
});
for (const file of ["index.html", "playground.css"]) {
    fs.copyFileSync(path.join(here, "src", file), path.join(output, file));
}
