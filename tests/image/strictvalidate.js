// Validates a CycloneDX 1.5 JSON bill of materials with the strict validator
// of @cyclonedx/cyclonedx-library: prints "valid", or the schema's errors and
// ends with 1.
//
//     node strictvalidate.js <node_modules folder> <bill of materials>
"use strict";
const fs = require("fs");
const path = require("path");

const [modules, bom] = process.argv.slice(2);
const CDX = require(path.join(modules, "@cyclonedx", "cyclonedx-library"));
new CDX.Validation.JsonStrictValidator(CDX.Spec.Version.v1dot5)
    .validate(fs.readFileSync(bom, "utf8"))
    .then((errors) => {
        if (errors === null) {
            console.log("valid");
        } else {
            console.log(JSON.stringify(errors, null, 2));
            process.exitCode = 1;
        }
    }, (error) => {
        console.error(error);
        process.exitCode = 2;
    });
