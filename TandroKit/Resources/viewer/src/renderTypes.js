// The render types the page draws, by the wire names the host sends them
// as (`RenderType`, TandroKit/Page/RenderType.cpp): those with a source view
// of their text, and the two without (an image's data: URL, a PDF's bytes).
export const TEXT_TYPES = ['md', 'mmd', 'code', 'csv', 'svg', 'html', 'xslt'];
export const RENDER_TYPES = [...TEXT_TYPES, 'image', 'pdf'];
