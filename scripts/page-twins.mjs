// The page's scripts share one global scope: a later `function x` silently replaces an earlier one,
// and a second `let x` or `const x` stops the whole page at load. This finds such twins at build time.
// The scripts are parsed, not scanned line by line: their template strings hold code of other
// documents (the catalogue's own script), whose names are no page globals.
import { parse } from 'acorn';

// The names bound by a declaration's target: a plain name or a destructuring pattern.
function boundNames(pattern) {
  switch (pattern.type) {
    case 'Identifier': return [pattern.name];
    case 'ObjectPattern': return pattern.properties.flatMap((p) => boundNames(p.type === 'RestElement' ? p : p.value));
    case 'ArrayPattern': return pattern.elements.filter(Boolean).flatMap(boundNames);
    case 'RestElement': return boundNames(pattern.argument);
    case 'AssignmentPattern': return boundNames(pattern.left);
    default: return [];
  }
}

function declaredNames(statement) {
  switch (statement.type) {
    case 'FunctionDeclaration':
    case 'ClassDeclaration':
      return [statement.id.name];
    case 'VariableDeclaration':
      return statement.declarations.flatMap((d) => boundNames(d.id));
    default:
      return [];
  }
}

// The names one script defines at its top level (function, class, var, let, const), in order.
export function topLevelNames(source, file) {
  let program;
  try {
    program = parse(source, { ecmaVersion: 'latest', sourceType: 'script' });
  } catch (err) {
    throw new Error(`${file}: ${err.message}`);
  }
  return program.body.flatMap(declaredNames);
}

// scripts: [file, source] pairs in the order the page runs them. Returns every name defined more than
// once, with the files that define it in that order (a file twice when it defines the name twice).
export function twinDefinitions(scripts) {
  const definers = new Map();
  for (const [file, source] of scripts) {
    for (const name of topLevelNames(source, file)) {
      if (!definers.has(name)) definers.set(name, []);
      definers.get(name).push(file);
    }
  }
  return [...definers].filter(([, files]) => files.length > 1).map(([name, files]) => ({ name, files }));
}

export function twinMessage({ name, files }) {
  return `"${name}" is defined at the top level of more than one page script: ${files.join(', ')}`;
}
