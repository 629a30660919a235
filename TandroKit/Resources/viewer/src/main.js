// The viewer page. Core modules first, then the feature modules, which may
// take over commands; start() then replays the host's start-up calls.
import 'github-markdown-css/github-markdown.css';
import 'tandro-hljs-themes';
import '../styles/viewer.css';
import { start } from './api.js';
import './appearance.js';
import './document.js';
import './view.js';
import './links.js';
import './csvFormat.js';
import { installFeatures } from './features/index.js';

installFeatures();
start();
