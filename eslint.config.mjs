// Lints the explorer's script and style and the Node scripts that test and measure it.
import js from "@eslint/js";
import css from "@eslint/css";
import globals from "globals";

export default [
  { ignores: ["build*/**", "node_modules/**", "engine/explorer/dist/**"] },
  {
    files: ["engine/explorer/**/*.js"],
    ...js.configs.recommended,
    languageOptions: { ecmaVersion: 2025, sourceType: "module", globals: { ...globals.browser } },
  },
  {
    files: ["tests/browser/**/*.js"],
    ...js.configs.recommended,
    languageOptions: { ecmaVersion: 2022, sourceType: "commonjs", globals: { ...globals.node } },
  },
  {
    files: ["tests/browser/**/*.mjs", "bench/explorer/**/*.mjs", "engine/explorer/*.mjs", "eslint.config.mjs"],
    ...js.configs.recommended,
    languageOptions: { ecmaVersion: 2022, sourceType: "module", globals: { ...globals.node, ...globals.browser } },
  },
  {
    files: ["engine/explorer/**/*.css"],
    plugins: { css },
    language: "css/css",
    ...css.configs.recommended,
  },
];
